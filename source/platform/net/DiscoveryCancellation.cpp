#include "platform/net/DiscoveryCancellation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace korvalin
{

namespace
{
    using Clock = std::chrono::steady_clock;

    struct CancellationState
    {
        std::mutex mutex;
        bool cancelled = false;
        std::vector<juce::WaitableEvent*> waiting;   // events that cancelAll() signals

        // Readable exactly while cancelled, so socket waits can watch it beside their socket.
        int signalDescriptor = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    };

    // Never destroyed: a worker may still wait while static objects are being destroyed.
    CancellationState& state()
    {
        static auto* s = new CancellationState();
        return *s;
    }

    int remainingMs (Clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
}

void DiscoveryCancellation::cancelAll()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);

    if (s.cancelled)
        return;

    s.cancelled = true;

    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (s.signalDescriptor, &one, sizeof (one));

    for (auto* event : s.waiting)
        event->signal();
}

void DiscoveryCancellation::allowAgain()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);

    if (! s.cancelled)
        return;

    s.cancelled = false;

    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (s.signalDescriptor, &count, sizeof (count));
}

bool DiscoveryCancellation::isCancelled()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);
    return s.cancelled;
}

bool DiscoveryCancellation::sleep (int milliseconds)
{
    juce::WaitableEvent neverSignalledElsewhere;
    wait (neverSignalledElsewhere, milliseconds);
    return ! isCancelled();
}

bool DiscoveryCancellation::wait (juce::WaitableEvent& event, int milliseconds)
{
    auto& s = state();

    {
        const std::lock_guard<std::mutex> lock (s.mutex);

        if (s.cancelled)
            return false;

        s.waiting.push_back (&event);
    }

    const bool signalled = event.wait (static_cast<double> (std::max (0, milliseconds)));

    const std::lock_guard<std::mutex> lock (s.mutex);
    s.waiting.erase (std::find (s.waiting.begin(), s.waiting.end(), &event));
    return signalled && ! s.cancelled;
}

int DiscoveryCancellation::waitUntilReadable (int socketHandle, int milliseconds)
{
    const int signal = state().signalDescriptor;
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, milliseconds));

    for (;;)
    {
        pollfd watched[2] = { { socketHandle, POLLIN, 0 }, { signal, POLLIN, 0 } };
        const int result = ::poll (watched, signal >= 0 ? 2 : 1, remainingMs (deadline));

        if (result < 0 && errno == EINTR)
            continue;

        if (result < 0 || (signal >= 0 && (watched[1].revents & POLLIN) != 0))
            return -1;

        if (result == 0)
            return 0;

        return (watched[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0 ? 1 : -1;
    }
}

} // namespace korvalin
