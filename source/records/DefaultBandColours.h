#pragma once

namespace korvalin
{

struct RgbFloat
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

/** Index into the six-colour default table for band i of n: clamp(trunc(i / max(n, 1) * 6), 0, 5). */
int getDefaultColourIndex (int band, int bandCount) noexcept;

/** Entry 0..5 of the default colour table. */
RgbFloat getDefaultColourEntry (int index) noexcept;

/** The default colour of band i of a layout with n bands. */
RgbFloat getDefaultBandColour (int band, int bandCount) noexcept;

} // namespace korvalin
