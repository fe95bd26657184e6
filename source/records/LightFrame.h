#pragma once

#include "records/ChannelMap.h"

#include <cstdint>

namespace korvalin
{

/** One light: chromaticity and brightness, each a 0..1 value times 65535, truncated. */
struct LightRecord
{
    uint8_t channelId = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t brightness = 0;
};

/** The white every flash uses: (0.3127, 0.3290). */
constexpr uint16_t flashWhiteX = 20495;
constexpr uint16_t flashWhiteY = 21561;

/** The lights of one tick; records at `count` and beyond are zero. */
struct LightFrame
{
    int count = 0;
    LightRecord lights[maxChannels] {};
};

} // namespace korvalin
