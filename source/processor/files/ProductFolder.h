#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** "Korvalin Sync" in the user's application-data folder; presets and the bridge file live here.
    The folder is not created by asking for it. */
juce::File getProductFolder();

/** "presets" in the product folder. */
juce::File getPresetsFolder();

/** "bridge.json" in the product folder. */
juce::File getBridgeFile();

} // namespace korvalin
