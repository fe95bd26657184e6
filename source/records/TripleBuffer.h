#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace korvalin
{

/** Lock-free hand-off of the newest value from one writer thread to one reader thread.

    Three slots: one owned by the writer, one by the reader, one in the middle. The middle index and a
    fresh flag share one atomic word, so the reader can never take back a slot older than its own.
*/
template <typename T>
class TripleBuffer
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "values travel between threads by plain copy");

    TripleBuffer() : TripleBuffer (T {}) {}

    explicit TripleBuffer (const T& initial) noexcept
    {
        for (auto& slot : slots)
            slot = initial;
    }

    /** Writer side: publishes a copy of the value. */
    void write (const T& value) noexcept
    {
        slots[writer] = value;
        writer = middle.exchange (writer | freshFlag) & indexMask;
    }

    /** Reader side: the newest value written, or the previous one again when nothing new came. */
    T read() noexcept
    {
        if ((middle.load() & freshFlag) != 0)
            reader = middle.exchange (reader) & indexMask;

        return slots[reader];
    }

private:
    static constexpr int32_t freshFlag = 4;
    static constexpr int32_t indexMask = 3;

    T slots[3];
    std::atomic<int32_t> middle { 1 };
    int32_t reader = 0;
    int32_t writer = 2;
};

} // namespace korvalin
