/*
 * Spreads six fixed colours over a layout of bandCount bands and converts float channels to bytes.
 */
#include "records/DefaultBandColours.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace korvalin
{

namespace
{
    constexpr RgbFloat defaultColours[6] {
        { 0.71f, 0.47f, 1.0f },
        { 0.45f, 0.55f, 1.0f },
        { 0.27f, 0.85f, 1.0f },
        { 0.20f, 1.0f, 0.65f },
        { 1.0f, 0.53f, 0.0f },
        { 1.0f, 0.08f, 0.58f },
    };
}

int getDefaultColourIndex (int band, int bandCount) noexcept
{
    // Band 5 of 12 scales to 2.5 and takes entry 2, as band 4 does. The max avoids division by
    // zero, and the clamp below catches bands outside the layout.
    const auto scaled = static_cast<float> (band) / static_cast<float> (std::max (bandCount, 1)) * 6.0f;
    return std::clamp (static_cast<int> (scaled), 0, 5);
}

RgbFloat getDefaultColourEntry (int index) noexcept
{
    return defaultColours[std::clamp (index, 0, 5)];
}

RgbFloat getDefaultBandColour (int band, int bandCount) noexcept
{
    return getDefaultColourEntry (getDefaultColourIndex (band, bandCount));
}

uint8_t toEightBitChannel (float channel) noexcept
{
    if (channel <= 0.0f)
        return 0;

    if (channel >= 1.0f)
        return 255;

    // Both ends have returned by now, so the rounded value fits a byte: 0.47 gives 119.85, stored
    // as 120.
    return static_cast<uint8_t> (juce::roundToInt (channel * 255.0f));
}

} // namespace korvalin
