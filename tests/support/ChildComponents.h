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

/** The first component of type T inside `root` (depth first, `root` itself included) for which `matches`
    holds, or nullptr. */
template <typename T, typename Predicate>
T* findDescendant (juce::Component& root, Predicate matches)
{
    if (auto* typed = dynamic_cast<T*> (&root); typed != nullptr && matches (*typed))
        return typed;

    for (auto* child : root.getChildren())
        if (auto* found = findDescendant<T> (*child, matches))
            return found;

    return nullptr;
}

} // namespace korvalin::test
