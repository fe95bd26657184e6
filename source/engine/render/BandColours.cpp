/*
 * Builds the set of colours for a frame's bands, as 0xRRGGBB values. makeBandColours takes each
 * band's colour from the palette or, where the palette is too short, from the defaults, after
 * shifting the bands by a rotation; an optional hue offset, such as the one from hueBreathOffset,
 * is applied last.
 */
#include "engine/render/BandColours.h"

#include "records/DefaultBandColours.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    uint32_t defaultColourRgb (int place, int bandCount) noexcept
    {
        const auto colour = getDefaultBandColour (place, bandCount);
        return (static_cast<uint32_t> (toEightBitChannel (colour.red)) << 16)
             | (static_cast<uint32_t> (toEightBitChannel (colour.green)) << 8)
             | static_cast<uint32_t> (toEightBitChannel (colour.blue));
    }

    // `turns` is a fraction of the colour circle, so 1/72 means 5 degrees.
    uint32_t rotateHue (uint32_t rgb, float turns) noexcept
    {
        const auto rotated = juce::Colour (static_cast<uint8_t> (rgb >> 16),
                                           static_cast<uint8_t> (rgb >> 8),
                                           static_cast<uint8_t> (rgb))
                                 .withRotatedHue (turns);

        return (static_cast<uint32_t> (rotated.getRed()) << 16)
             | (static_cast<uint32_t> (rotated.getGreen()) << 8)
             | static_cast<uint32_t> (rotated.getBlue());
    }

    // The frame's band count as the colour set holds it; twelve is the most a set has room for.
    int colourBandCount (int bandCount) noexcept
    {
        return std::clamp (bandCount, 1, maxBands);
    }
}

// A sine over four beats that swings by 1/72 of a turn: beat 0 gives 0, beat 1 gives +1/72, beat 3
// gives -1/72.
float hueBreathOffset (double beatPosition) noexcept
{
    auto phase = std::fmod (beatPosition * 0.25, 1.0);

    // fmod keeps the sign of its input: beat -1 gives -0.25, which becomes 0.75.
    if (phase < 0.0)
        phase += 1.0;

    return static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * phase) / 72.0);
}

BandColourSet makeBandColours (const Palette& palette, int bandCount, int rotation, float hueOffset) noexcept
{
    BandColourSet colours;
    const auto n = colourBandCount (bandCount);
    colours.count = n;

    for (int i = 0; i < n; ++i)
    {
        // Adding n brings a negative remainder back into range: with n = 5 and rotation = -7, band
        // 0 gets -2 + 5 = 3.
        const auto place = ((rotation % n) + n + i) % n;
        // A short palette is not repeated: with 3 colours and 5 bands, places 3 and 4 take default
        // colours.
        auto rgb = (palette.count >= 1 && place < palette.count) ? (palette.rgb[place] & 0xffffffu)
                                                                   : defaultColourRgb (place, n);

        // Without an offset the colour skips the hue conversion and stays exactly as given.
        if (hueOffset != 0.0f)
            rgb = rotateHue (rgb, hueOffset);

        colours.rgb[i] = rgb;
    }

    return colours;
}

} // namespace korvalin
