#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** Polls `condition` every 10 ms until it holds (true) or `timeoutMs` have passed (false). */
template <typename Predicate>
bool waitFor (Predicate condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

} // namespace korvalin::test
