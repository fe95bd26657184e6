#pragma once

#include "engine/bridge/BridgeSettings.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The bridge file's object as connection settings: the four texts (credentials turned into clear text)
    and the first 64 channel ids, each cut to its low eight bits. */
BridgeSettings readSavedBridgeSettings (const juce::var& saved);

} // namespace korvalin
