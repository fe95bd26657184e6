/*
 * Shares one cancel signal among all searches in the process. Socket waits watch the signal's
 * descriptor directly, while event waits cannot, so wait() lists its event for cancelAll() to
 * signal. The mutex keeps that list and the changes of the signal in step.
 */
#include "platform/net/DiscoveryCancellation.h"

#include "platform/net/CancelSignal.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace korvalin
{

namespace
{
    struct CancellationState
    {
        std::mutex mutex;
        CancelSignal signal;
        std::vector<juce::WaitableEvent*> waiting;   // events that cancelAll() signals
    };

    // Never destroyed: a worker may still wait while static objects are being destroyed.
    CancellationState& state()
    {
        static auto* s = new CancellationState();
        return *s;
    }
}

void DiscoveryCancellation::cancelAll()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);

    // Events listed before the first cancel were signalled by it, and wait() adds none while the
    // signal is cancelled.
    if (s.signal.isCancelled())
        return;

    s.signal.cancel();

    for (auto* event : s.waiting)
        event->signal();
}

void DiscoveryCancellation::allowAgain()
{
    auto& s = state();
    const std::lock_guard<std::mutex> lock (s.mutex);
    s.signal.reset();
}

bool DiscoveryCancellation::isCancelled()
{
    return state().signal.isCancelled();
}

bool DiscoveryCancellation::sleep (int milliseconds)
{
    juce::WaitableEvent neverSignalledElsewhere;
    // The local event is signalled only by cancelAll(), so this either times out or is cut short.
    wait (neverSignalledElsewhere, milliseconds);
    return ! isCancelled();
}

bool DiscoveryCancellation::wait (juce::WaitableEvent& event, int milliseconds)
{
    auto& s = state();

    {
        const std::lock_guard<std::mutex> lock (s.mutex);

        // Checked under the same lock as the listing, so a cancel either is seen here or finds the
        // event in the list.
        if (s.signal.isCancelled())
            return false;

        s.waiting.push_back (&event);
    }

    // A negative time would make the JUCE event wait forever, hence the floor of 0.
    const bool signalled = event.wait (static_cast<double> (std::max (0, milliseconds)));

    const std::lock_guard<std::mutex> lock (s.mutex);
    // Removed before returning, as the caller may then destroy the event.
    s.waiting.erase (std::find (s.waiting.begin(), s.waiting.end(), &event));
    return signalled && ! s.signal.isCancelled();
}

int DiscoveryCancellation::waitUntilReadable (int socketHandle, int milliseconds)
{
    switch (waitForDescriptor (socketHandle, false, milliseconds, &state().signal))
    {
        case DescriptorWait::ready:     return 1;
        case DescriptorWait::timedOut:  return 0;
        case DescriptorWait::failed:
        case DescriptorWait::cancelled: break;
    }

    return -1;
}

} // namespace korvalin
