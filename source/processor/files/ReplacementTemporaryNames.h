#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** A new name for the hidden temporary file that a replacement writes beside its target: ".korvalin-",
    16 random hexadecimal digits, ".tmp". It is short whatever the target is called, so that every name a
    file can hold can be saved, and it ends in neither ".xml" nor ".json", so that no preset or bridge file
    ever bears it and clearing temporary files never touches the user's own. */
juce::String newReplacementTemporaryName();

/** True exactly for the names that newReplacementTemporaryName gives. */
bool isReplacementTemporaryName (const juce::String& fileName);

} // namespace korvalin
