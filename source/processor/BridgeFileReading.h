#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** A bridge file counts only when its path is not empty and it exists as a file, not a folder. */
bool bridgeFileCounts (const juce::File& file);

/** The file's top-level JSON object; a file that does not count, text that is not JSON, or a top level
    that is not an object gives an object with no properties. */
juce::var readBridgeFileObject (const juce::File& file);

} // namespace korvalin
