#pragma once

#include "MessageLoop.h"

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

} // namespace korvalin::test
