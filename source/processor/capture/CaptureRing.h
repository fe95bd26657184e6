#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvalin
{

/** The lock-free ring that carries captured mono samples from the capture thread to the audio thread.

    One writer (the capture thread) and one reader (the audio thread). It holds at most
    capacity - 1 samples: it is empty when both indices meet and full when the write index is one
    behind the read index.
*/
class CaptureRing
{
public:
    static constexpr int capacity = 65536;

    CaptureRing();

    /** Capture thread: appends samples in order until the ring is full; returns how many were stored. */
    int writeCaptureRing (const float* samples, int count) noexcept;

    /** Audio thread: copies up to `count` waiting samples, oldest first, and fills the rest with zeros. */
    void popSamples (float* destination, int count) noexcept;

    /** Empties the ring. Only while no writer runs; a read running at the same moment yields zeros. */
    void reset() noexcept;

    int getNumWaiting() const noexcept;

private:
    static constexpr std::uint32_t indexMask = capacity - 1;
    static constexpr std::uint32_t resetStep = capacity;

    // Single elements are atomic so that a read overlapping a reset touches no sample unsynchronised.
    static_assert (std::atomic<float>::is_always_lock_free);
    std::unique_ptr<std::atomic<float>[]> ring;

    std::atomic<std::uint32_t> writeIndex { 0 };

    // The read index in the low 16 bits; above them a count of resets, so that a read that overlapped
    // a reset cannot put back an index from before it.
    std::atomic<std::uint32_t> readState { 0 };
};

} // namespace korvalin
