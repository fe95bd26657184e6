/*
 * Watches the bridge's stream actions and, at an armed start, tells the name server to stall the
 * next lookup.
 */
#include "StalledStreamLookup.h"

#include "WaitFor.h"

namespace korvalin::test
{

StalledStreamLookup::StalledStreamLookup (FakeHueBridge& bridgeToWatch) : bridge (bridgeToWatch)
{
    bridge.setStreamActionObserver ([this] (const juce::String& action)
    {
        // The action is compared first, so a stop does not use up the arming; the exchange then
        // disarms in one step.
        if (action == "start" && armed.exchange (false))
        {
            // Noted before the stall is set, so the stalled lookup's queries count as new ones.
            unansweredAtStart = nameServer.getUnansweredCount();
            nameServer.stallTheNextLookup();
        }
    });
}

StalledStreamLookup::~StalledStreamLookup()
{
    // The observer captures this object, so it is removed before the members it uses are
    // destroyed.
    bridge.setStreamActionObserver (nullptr);
}

bool StalledStreamLookup::waitForTheStalledLookup (int timeoutMs) const
{
    return waitFor ([this] { return nameServer.getUnansweredCount() > unansweredAtStart.load(); }, timeoutMs);
}

} // namespace korvalin::test
