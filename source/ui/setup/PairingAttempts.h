#pragma once

#include "engine/bridge/PairResult.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace korvalin
{

/** True when a pairing error says the bridge's link button has not been pressed yet, in any letter case. */
bool isLinkButtonRefusal (const juce::String& error);

/** How often and how far apart pairing is tried while the link button is not pressed. */
struct PairingSchedule
{
    int attempts = 30;
    int pauseMs = 1000;
};

/** The error when every attempt was refused for want of the link button. */
inline constexpr const char* pairingTimedOutError = "timed out - link button was not pressed";

/** Pairs with the bridge at address on the calling thread. Before each attempt keepGoing is asked and the
    loop ends without a result when it says no. After the i-th refusal for the link button (counting from 0)
    onRefused receives attempts - i and the loop pauses; any other outcome goes to onResult and ends the
    loop, as does the time-out after the last refusal's pause. */
void runPairingAttempts (const juce::String& address, const PairingSchedule& schedule,
                         const std::function<bool()>& keepGoing,
                         const std::function<void (int secondsLeft)>& onRefused,
                         const std::function<void (const PairResult&)>& onResult);

} // namespace korvalin
