/*
 * Ends blocking polls from another thread by pairing an atomic flag with an event descriptor.
 * cancel() sets the flag and makes the descriptor readable; waitForDescriptor() polls it beside
 * the caller's own descriptor but takes the flag as the answer. No wait reads the event
 * descriptor, so one cancel reaches every wait until reset() drains it.
 */
#include "platform/net/CancelSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace korvalin
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // Without a descriptor to watch, a wait looks at the flag this often.
    constexpr int sliceWithoutDescriptorMs = 20;

    // Rounds down to whole milliseconds and gives 0 once the deadline has passed, because poll()
    // takes a negative timeout as no limit.
    int remainingMs (Clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
}

CancelSignal::CancelSignal()
    : descriptor (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CancelSignal::~CancelSignal()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

void CancelSignal::cancel() noexcept
{
    const std::lock_guard<std::mutex> lock (change);

    // The flag is set before the write, so a wait woken by the descriptor finds it set. A repeated
    // cancel returns without writing again.
    if (cancelled.exchange (true) || descriptor < 0)
        return;

    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (descriptor, &one, sizeof (one));
}

void CancelSignal::reset() noexcept
{
    const std::lock_guard<std::mutex> lock (change);

    // Emptied before the flag clears: a wait never finds the descriptor readable while the flag is clear.
    if (cancelled.load() && descriptor >= 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read (descriptor, &count, sizeof (count));
    }

    cancelled = false;
}

DescriptorWait waitForDescriptor (int descriptor, bool forWriting, int timeoutMs, const CancelSignal* stop) noexcept
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    const int stopDescriptor = stop != nullptr ? stop->getDescriptor() : -1;
    const short events = forWriting ? POLLOUT : POLLIN;

    for (;;)
    {
        if (stop != nullptr && stop->isCancelled())
            return DescriptorWait::cancelled;

        int sliceMs = remainingMs (deadline);

        if (stop != nullptr && stopDescriptor < 0)
            sliceMs = std::min (sliceMs, sliceWithoutDescriptorMs);

        pollfd watched[2] = { { descriptor, events, 0 }, { stopDescriptor, POLLIN, 0 } };
        const int result = ::poll (watched, stopDescriptor >= 0 ? 2 : 1, sliceMs);

        if (result < 0 && errno != EINTR)
            return DescriptorWait::failed;

        if (stop != nullptr && stop->isCancelled())
            return DescriptorWait::cancelled;

        // Hang-ups and errors count as ready; POLLNVAL, for a descriptor that is not open, counts
        // as failed.
        if (result > 0 && watched[0].revents != 0)
            return (watched[0].revents & POLLNVAL) != 0 ? DescriptorWait::failed : DescriptorWait::ready;

        // Tested after the poll, so a timeout of 0 still polls once. An interrupted poll or an
        // ended slice goes round again with the time left.
        if (remainingMs (deadline) == 0)
            return DescriptorWait::timedOut;
    }
}

} // namespace korvalin
