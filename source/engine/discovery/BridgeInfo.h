#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** A bridge found on the network: its id (may be empty) and its IPv4 address as text. */
struct BridgeInfo
{
    juce::String id;
    juce::String ip;
};

} // namespace korvalin
