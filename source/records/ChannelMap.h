#pragma once

#include <cstdint>

namespace korvalin
{

constexpr int maxChannels = 64;

/** Routing of entertainment channels to bands; a count of 0 selects zone routing. */
struct ChannelMap
{
    int32_t count = 0;
    int8_t band[maxChannels] {};  // band index 0..11 driving channel i, or -1 for none
};

} // namespace korvalin
