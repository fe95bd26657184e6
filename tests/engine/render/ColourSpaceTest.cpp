#include "engine/render/ColourSpace.h"
#include "records/DefaultBandColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

struct Rgb
{
    double red, green, blue;
};

// The chromaticity of an sRGB colour, worked out from first principles in double precision.
void expectedXy (Rgb colour, double& x, double& y)
{
    auto linear = [] (double c) { return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4); };
    const auto r = linear (colour.red), g = linear (colour.green), b = linear (colour.blue);
    const auto bigX = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const auto bigY = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const auto bigZ = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    x = bigX / (bigX + bigY + bigZ);
    y = bigY / (bigX + bigY + bigZ);
}

void expectWithinOneUnit (CieXy actual, Rgb colour)
{
    double x = 0, y = 0;
    expectedXy (colour, x, y);
    EXPECT_LE (std::abs (static_cast<int> (actual.x * 65535.0f) - static_cast<int> (x * 65535.0)), 1) << actual.x << " vs " << x;
    EXPECT_LE (std::abs (static_cast<int> (actual.y * 65535.0f) - static_cast<int> (y * 65535.0)), 1) << actual.y << " vs " << y;
}

/** Entry `index` of the default colour table; the records tests pin its values. */
Rgb defaultColour (int index)
{
    const auto entry = getDefaultColourEntry (index);
    return { static_cast<double> (entry.red), static_cast<double> (entry.green), static_cast<double> (entry.blue) };
}

TEST (BandColourToXy, DefaultTableColoursAsStored)
{
    BandColourSet noColours;
    noColours.count = 0;  // every band falls back to the table

    for (int band = 0; band < 6; ++band)
    {
        SCOPED_TRACE (band);
        expectWithinOneUnit (bandColourToXy (band, 6, noColours), defaultColour (band));
    }

    // Bands beyond the set also take the table entry for their place among the bands.
    BandColourSet one;
    one.count = 1;
    one.rgb[0] = 0xff0000;
    expectWithinOneUnit (bandColourToXy (11, 12, one), defaultColour (5));
}

TEST (BandColourToXy, PrimariesAndWhiteFromTheSet)
{
    const struct { uint32_t rgb; Rgb colour; } cases[] {
        { 0xff0000, { 1, 0, 0 } },
        { 0x00ff00, { 0, 1, 0 } },
        { 0x0000ff, { 0, 0, 1 } },
        { 0xffffff, { 1, 1, 1 } },
        { 0x808080, { 128 / 255.0, 128 / 255.0, 128 / 255.0 } },
        { 0x050a0f, { 5 / 255.0, 10 / 255.0, 15 / 255.0 } },  // all three on the straight part of the curve
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rgb);
        BandColourSet colours;
        colours.count = 1;
        colours.rgb[0] = c.rgb;
        expectWithinOneUnit (bandColourToXy (0, 1, colours), c.colour);
    }
}

TEST (BandColourToXy, BlackFallsBackToTheWhitePoint)
{
    BandColourSet colours;
    colours.count = 2;
    colours.rgb[1] = 0x000000;

    const auto xy = bandColourToXy (1, 2, colours);
    EXPECT_FLOAT_EQ (xy.x, 0.3127f);
    EXPECT_FLOAT_EQ (xy.y, 0.329f);
}

} // namespace
} // namespace korvalin
