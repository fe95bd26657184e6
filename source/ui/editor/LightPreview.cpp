/*
 * Works out the colour and level of the editor's light swatches in two ways: showMergedLight
 * converts one bus record from 16-bit xy and brightness, and previewLights routes an analysis
 * frame through the channel map. Both write into arrays or variables owned by the caller.
 */
#include "ui/editor/LightPreview.h"

#include "ui/look/BandSwatch.h"
#include "ui/look/BrandColours.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    // Applies the sRGB transfer curve, so a linear 0.5 becomes about 0.735.
    float encodeSrgb (float linear) noexcept
    {
        return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow (linear, 1.0f / 2.4f) - 0.055f;
    }
}

void showMergedLight (const LightRecord& light, uint32_t& colour, float& level) noexcept
{
    level = static_cast<float> (light.brightness) / 65535.0f;
    const auto x = static_cast<float> (light.x) / 65535.0f;
    const auto y = static_cast<float> (light.y) / 65535.0f;

    float r = 0.0f, g = 0.0f, b = 0.0f;

    // Guards the divisions by y; below the limit r, g and b stay 0.
    if (y >= 0.000001f)
    {
        // CIE XYZ at unit luminance, then linear sRGB (IEC 61966-2-1), scaled so the largest channel is 1.
        const auto bigX = x / y;
        const auto bigZ = (1.0f - x - y) / y;
        r = 3.2406f * bigX - 1.5372f - 0.4986f * bigZ;
        g = -0.9689f * bigX + 1.8758f + 0.0415f * bigZ;
        b = 0.0557f * bigX - 0.2040f + 1.0570f * bigZ;

        // The small constant keeps the divisor positive. Channels that come out negative, for
        // colours outside sRGB, are cut to 0 below.
        const auto largest = std::max ({ r, g, b, 0.000001f });
        r = encodeSrgb (std::max (r / largest, 0.0f));
        g = encodeSrgb (std::max (g / largest, 0.0f));
        b = encodeSrgb (std::max (b / largest, 0.0f));
    }

    // The limit falls between brightness 196 (0.00299), shown as panel colour, and 197 (0.00301),
    // shown lit.
    colour = level > 0.003f ? juce::Colour::fromFloatRGBA (r, g, b, 1.0f).getARGB() : BrandColours::panel;
}

void previewLights (const AnalysisFrame& frame, const ChannelMap& map, const Palette& palette,
                    const LightLevelTuning& tuning, const EffectSelection& effects, int lightCount,
                    uint32_t (&colours)[maxChannels], float (&levels)[maxChannels]) noexcept
{
    // The preview keeps the floor on silence, so the strip never goes blank while the music pauses.
    auto shown = frame;
    shown.silent = false;

    const auto lights = std::min (lightCount, maxChannels);

    for (int light = 0; light < lights; ++light)
    {
        // Set dark first, so each continue below leaves an unmapped light, or one whose band is
        // out of range, unlit.
        colours[light] = BrandColours::panel;
        levels[light] = 0.0f;

        if (light >= map.count)
            continue;

        const int band = map.band[light];

        if (band < 0 || band >= shown.bandCount || band >= maxBands)
            continue;

        levels[light] = computeLightLevel (shown, band, light, lightCount, tuning, effects);
        colours[light] = getBandArgb (palette, band, shown.bandCount);
    }
}

} // namespace korvalin
