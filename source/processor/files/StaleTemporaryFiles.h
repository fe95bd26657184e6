#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Removes, directly inside the folder, the temporary files of replacements (see ReplacementTemporaryNames)
    that were last written more than a minute ago: a save that a crash interrupted left them behind. Younger
    ones may belong to a save under way in another process and stay. */
void removeStaleReplacementFiles (const juce::File& folder);

} // namespace korvalin
