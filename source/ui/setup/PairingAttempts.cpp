/*
 * Repeats a pairing request until the bridge answers with something other than a link-button
 * refusal, keepGoing says no or the attempts run out; the wording of the error tells a refusal
 * from other failures.
 */
#include "ui/setup/PairingAttempts.h"

#include "engine/bridge/BridgeRequests.h"
#include "ui/panels/PanelWorkers.h"

namespace korvalin
{

bool isLinkButtonRefusal (const juce::String& error)
{
    return error.containsIgnoreCase ("link button") || error.containsIgnoreCase ("not pressed");
}

void runPairingAttempts (const juce::String& address, const PairingSchedule& schedule,
                         const std::function<bool()>& keepGoing,
                         const std::function<void (int)>& onRefused,
                         const std::function<void (const PairResult&)>& onResult)
{
    for (int attempt = 0; attempt < schedule.attempts; ++attempt)
    {
        if (! keepGoing())
            return;

        const auto result = pairWithBridge (address, &PanelWorkers::getShutdownSignal());

        if (result.ok || ! isLinkButtonRefusal (result.error))
        {
            onResult (result);
            return;
        }

        // With 30 attempts the first refusal reports 30 and the last 1, so 0 is never reported
        // here.
        onRefused (schedule.attempts - attempt);
        PanelWorkers::pause (schedule.pauseMs);
    }

    PairResult timedOut;
    timedOut.error = pairingTimedOutError;
    onResult (timedOut);
}

} // namespace korvalin
