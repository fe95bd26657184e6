#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace korvalin
{

/** One entertainment configuration of a bridge. */
struct EntertainmentArea
{
    juce::String id;
    juce::String name;                // "Entertainment area" when the bridge gives none
    std::vector<int32_t> channelIds;  // in the bridge's order
};

} // namespace korvalin
