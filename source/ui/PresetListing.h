#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The preset names in a presets folder: the files directly inside it whose names end in ".xml" (ignoring
    case, as the presets themselves are matched), each without its extension, sorted ignoring case. A name
    with nothing before its extension keeps its whole file name, so no entry is ever empty. Empty when the
    folder does not exist. */
juce::StringArray listPresetNamesIn (const juce::File& folder);

} // namespace korvalin
