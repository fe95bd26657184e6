#pragma once

#include "engine/render/BandColours.h"

namespace korvalin
{

/** A CIE 1931 chromaticity. */
struct CieXy
{
    float x = 0.0f;
    float y = 0.0f;
};

/** The chromaticity black falls back to: the D65 white point. */
constexpr CieXy blackFallbackXy { 0.3127f, 0.329f };

/** The CIE xy of band `band`'s colour: the set's entry when it holds one, else the default table entry
    for that band among `bandCount` bands; sRGB primaries with the D65 white point.
*/
CieXy bandColourToXy (int band, int bandCount, const BandColourSet& colours) noexcept;

} // namespace korvalin
