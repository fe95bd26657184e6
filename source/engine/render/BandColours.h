#pragma once

#include "records/AnalysisFrame.h"
#include "records/Palette.h"

#include <cstdint>

namespace korvalin
{

/** The colour of every band of one instance for one tick, as 0xRRGGBB. */
struct BandColourSet
{
    int count = 1;
    uint32_t rgb[maxBands] {};
};

/** Hue offset in turns for a beat position: a sine over four beats, at most 5 degrees either way. */
float hueBreathOffset (double beatPosition) noexcept;

/** Colours of `bandCount` bands (at least one, at most twelve): palette entry (rotation + i) mod n when the
    palette holds it, else the default table entry for that place, then turned by `hueOffset` turns of hue.
*/
BandColourSet makeBandColours (const Palette& palette, int bandCount, int rotation, float hueOffset) noexcept;

} // namespace korvalin
