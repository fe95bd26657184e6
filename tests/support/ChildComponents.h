#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvalin::test
{

/** The direct children of `parent` that are of type T, in the order they were added, so tests can drive a
    panel through its own controls without the panel exposing them. */
template <typename T>
std::vector<T*> findChildren (juce::Component& parent)
{
    std::vector<T*> found;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);

    return found;
}

/** Lets pending asynchronous messages (button clicks, change broadcasts) reach their receivers. */
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace korvalin::test
