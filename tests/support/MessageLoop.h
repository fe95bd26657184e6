#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvalin::test
{

/** Lets pending asynchronous messages (button clicks, change broadcasts, posted results) reach their
    receivers for about `milliseconds`. */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Clicks a button the way a user does: the button's handler runs from the message loop. */
inline void click (juce::Button& button, int milliseconds = 50)
{
    button.triggerClick();
    pumpMessages (milliseconds);
}

/** Runs the message loop until the condition holds (true) or the time is up (false). */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pumpMessages (10);
    }

    return true;
}

} // namespace korvalin::test
