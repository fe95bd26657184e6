#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** True for the name of the hidden temporary file that replaceFileWithText writes beside a target with
    this extension: "." + the target's name + "_temp" + hexadecimal digits + the extension. */
bool isReplacementTemporaryName (const juce::String& fileName, const juce::String& extension);

/** Removes, directly inside the folder, the temporary files of replacements with this extension that were
    last written more than a minute ago: a save that a crash interrupted left them behind. Younger ones may
    belong to a save under way in another process and stay. */
void removeStaleReplacementFiles (const juce::File& folder, const juce::String& extension);

} // namespace korvalin
