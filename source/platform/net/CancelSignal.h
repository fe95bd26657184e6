#pragma once

#include <atomic>
#include <mutex>

namespace korvalin
{

/** A stop for blocking network waits: once cancelled, every wait that watches it ends at once, on whatever
    thread it runs, until reset. Any thread may call any of these. */
class CancelSignal
{
public:
    CancelSignal();
    ~CancelSignal();

    void cancel() noexcept;
    void reset() noexcept;
    bool isCancelled() const noexcept { return cancelled.load(); }

    /** A descriptor that polls readable exactly while cancelled; -1 when none could be made, in which case
        waits look at isCancelled() between short slices instead. */
    int getDescriptor() const noexcept { return descriptor; }

private:
    std::atomic<bool> cancelled { false };
    const int descriptor;
    std::mutex change;   // the flag and the descriptor change together, so a wait never sees one without the other

    CancelSignal (const CancelSignal&) = delete;
    CancelSignal& operator= (const CancelSignal&) = delete;
};

enum class DescriptorWait { ready, timedOut, failed, cancelled };

/** Waits up to timeoutMs for a descriptor (a socket or a pipe) to be ready for reading, or for writing when
    forWriting is set, or for stop (when given) to be cancelled, whichever comes first. Restarts after
    signals. A descriptor whose peer closed or failed counts as ready: the next read or write tells. */
DescriptorWait waitForDescriptor (int descriptor, bool forWriting, int timeoutMs, const CancelSignal* stop) noexcept;

} // namespace korvalin
