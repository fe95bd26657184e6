#pragma once

#include <cstdint>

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

/** One colour channel of 0..1 at 8 bits: 0 at or below 0, 255 at or above 1, else the nearest step as
    juce::roundToInt finds it (a half goes to the even step). It is the rounding juce::Colour applies to its
    float channels, so a default colour has the same 8-bit value in the light stream, in the window and in a
    stored palette. */
uint8_t toEightBitChannel (float channel) noexcept;

} // namespace korvalin
