#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** True when candidate comes after current in a plain comparison of the two texts code point by code point,
    a text that goes on where the other ends being the greater. Not numeric: "0.1.10" and "0.10.0" come
    after "0.1.1", "0.1.0" and "0.0.9" do not. */
bool isLaterVersion (const juce::String& candidate, const juce::String& current);

} // namespace korvalin
