/*
 * Picks a band's colour from the palette if the index lies within both its count and maxBands,
 * else from the default table; a palette entry's top byte is replaced by full alpha.
 */
#include "ui/look/BandSwatch.h"

#include "records/DefaultBandColours.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace korvalin
{

std::uint32_t getBandArgb (const Palette& palette, int band, int bandCount) noexcept
{
    if (band >= 0 && band < std::min (static_cast<int> (palette.count), maxBands))
        return 0xff000000u | (palette.rgb[band] & 0x00ffffffu);

    const auto rgb = getDefaultBandColour (band, bandCount);
    return juce::Colour::fromFloatRGBA (rgb.red, rgb.green, rgb.blue, 1.0f).getARGB();
}

} // namespace korvalin
