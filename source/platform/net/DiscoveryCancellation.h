#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** A process-wide stop for bridge searches. A search spends seconds in listening windows; when the
    program (or the last plug-in instance) closes, its result is no longer wanted, so every wait below
    ends at once from cancelAll() until allowAgain(). Any thread may call any of these. */
namespace DiscoveryCancellation
{
    /** Wakes every wait under way and makes later waits return at once. */
    void cancelAll();

    /** Lets waits run their full time again. */
    void allowAgain();

    bool isCancelled();

    /** Sleeps up to milliseconds; false when cancellation cut it short (or it was already set). */
    bool sleep (int milliseconds);

    /** Waits up to milliseconds for event; true when the event was signalled and no cancellation came. */
    bool wait (juce::WaitableEvent& event, int milliseconds);

    /** Waits up to milliseconds for a socket (its raw handle) to have something to read:
        1 readable, 0 timed out, -1 failed or cancelled. */
    int waitUntilReadable (int socketHandle, int milliseconds);
}

} // namespace korvalin
