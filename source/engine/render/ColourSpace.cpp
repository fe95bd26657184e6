/*
 * Turns a band's packed sRGB colour into CIE xy. bandRgb picks the colour as 0..1 channels,
 * linearise undoes the sRGB curve, and bandColourToXy applies the RGB-to-XYZ matrix and divides
 * out the brightness.
 */
#include "engine/render/ColourSpace.h"

#include "records/DefaultBandColours.h"

#include <cmath>

namespace korvalin
{

namespace
{
    float linearise (float channel) noexcept
    {
        return channel <= 0.04045f ? channel / 12.92f
                                   : std::pow ((channel + 0.055f) / 1.055f, 2.4f);
    }

    RgbFloat bandRgb (int band, int bandCount, const BandColourSet& colours) noexcept
    {
        // `count` tells how many entries are filled, while maxBands keeps a larger count from
        // indexing past the array.
        if (colours.count >= 1 && band >= 0 && band < colours.count && band < maxBands)
        {
            const auto rgb = colours.rgb[band];
            return { static_cast<float> ((rgb >> 16) & 0xffu) / 255.0f,
                     static_cast<float> ((rgb >> 8) & 0xffu) / 255.0f,
                     static_cast<float> (rgb & 0xffu) / 255.0f };
        }

        return getDefaultBandColour (band, bandCount);
    }
}

CieXy bandColourToXy (int band, int bandCount, const BandColourSet& colours) noexcept
{
    const auto colour = bandRgb (band, bandCount, colours);
    const auto r = linearise (colour.red);
    const auto g = linearise (colour.green);
    const auto b = linearise (colour.blue);

    const auto bigX = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const auto bigY = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const auto bigZ = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    const auto sum = bigX + bigY + bigZ;

    // Black has a zero sum and would divide to NaN. Pure red has X 0.4124 and sum 0.6443, which
    // gives x 0.64.
    if (sum < 1e-6f)
        return blackFallbackXy;

    return { bigX / sum, bigY / sum };
}

} // namespace korvalin
