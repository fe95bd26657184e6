#include "processor/capture/CaptureRing.h"

#include <algorithm>

namespace korvalin
{

static_assert ((CaptureRing::capacity & (CaptureRing::capacity - 1)) == 0, "the ring size must be a power of two");

CaptureRing::CaptureRing() : ring (new std::atomic<float>[capacity])
{
    for (int i = 0; i < capacity; ++i)
        ring[static_cast<size_t> (i)].store (0.0f, std::memory_order_relaxed);
}

int CaptureRing::writeCaptureRing (const float* samples, int count) noexcept
{
    const auto readIndex = readState.load (std::memory_order_acquire) & indexMask;
    auto write = writeIndex.load (std::memory_order_relaxed);
    int written = 0;

    for (; written < count; ++written)
    {
        const auto next = (write + 1) & indexMask;

        if (next == readIndex)
            break;

        ring[write].store (samples[written], std::memory_order_relaxed);
        write = next;
    }

    writeIndex.store (write, std::memory_order_release);
    return written;
}

void CaptureRing::popSamples (float* destination, int count) noexcept
{
    if (count <= 0)
        return;

    // The read state is loaded before the write index: a reset between the two loads then makes the
    // final exchange fail instead of pairing an old read index with a new write index.
    auto state = readState.load (std::memory_order_acquire);
    const auto write = writeIndex.load (std::memory_order_acquire);
    auto read = state & indexMask;
    int copied = 0;

    while (copied < count && read != write)
    {
        destination[copied++] = ring[read].load (std::memory_order_relaxed);
        read = (read + 1) & indexMask;
    }

    if (copied > 0 && ! readState.compare_exchange_strong (state, (state & ~indexMask) | read, std::memory_order_acq_rel))
        copied = 0;  // the ring was emptied meanwhile: what was read belongs to the emptied ring

    std::fill (destination + copied, destination + count, 0.0f);
}

void CaptureRing::reset() noexcept
{
    writeIndex.store (0, std::memory_order_release);

    const auto state = readState.load (std::memory_order_relaxed);
    readState.store ((state & ~indexMask) + resetStep, std::memory_order_release);
}

int CaptureRing::getNumWaiting() const noexcept
{
    const auto read = readState.load (std::memory_order_acquire) & indexMask;
    const auto write = writeIndex.load (std::memory_order_acquire);
    return static_cast<int> ((write - read) & indexMask);
}

} // namespace korvalin
