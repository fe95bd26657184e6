/*
 * Fills light records from one analysis frame by choosing a band for each light and handing the
 * pair to writeLight, which joins the colour and level rules. Both frame builders clamp the light
 * count, darken that many lights, then write the lights their routing reaches. A BandColourCache
 * lives for one call, so colours are shared between the lights of a frame and not carried into the
 * next.
 */
#include "engine/render/LightRendering.h"

#include "engine/render/LightColourRule.h"
#include "engine/render/SixteenBitLevel.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    // The light count as the output has room for it.
    int usableLightCount (int lightCount) noexcept
    {
        return std::clamp (lightCount, 0, maxChannels);
    }

    // The frame's bands as the frame has room for them; a frame without bands is rendered as one band.
    int usableBandCount (const AnalysisFrame& frame) noexcept
    {
        return std::clamp (static_cast<int> (frame.bandCount), 1, maxBands);
    }

    void darken (LightRecord (&output)[maxChannels], int lightCount) noexcept
    {
        for (int i = 0; i < lightCount; ++i)
            output[i].brightness = 0;
    }

    // Every light of a band shares its colour, so each band's chromaticity is worked out once per frame.
    class BandColourCache
    {
    public:
        BandColourCache (const AnalysisFrame& f, const BandColourSet& c) noexcept : frame (f), colours (c) {}

        CieXy get (int band) noexcept
        {
            // Such a band has no slot in `xy` and no usable bit, so its colour is computed afresh
            // on each request.
            if (band < 0 || band >= maxBands)
                return computeLightColour (frame, band, colours);

            const auto bit = 1u << band;

            if ((known & bit) == 0)
            {
                xy[band] = computeLightColour (frame, band, colours);
                known |= bit;
            }

            return xy[band];
        }

    private:
        // Held by reference: both must outlive the cache and stay unchanged, as stored colours are
        // not recomputed.
        const AnalysisFrame& frame;
        const BandColourSet& colours;
        CieXy xy[maxBands];
        // Bit b is set once xy[b] is filled; until then that entry holds no result.
        uint32_t known = 0;
    };

    void writeLight (const AnalysisFrame& frame, int band, int light, int lightCount,
                     const LightLevelTuning& tuning, const EffectSelection& effects,
                     BandColourCache& colourCache, LightRecord& record) noexcept
    {
        const auto colour = colourCache.get (band);
        record.x = toSixteenBit (colour.x);
        record.y = toSixteenBit (colour.y);
        record.brightness = toSixteenBit (computeLightLevel (frame, band, light, lightCount, tuning, effects));
    }
}

void renderLight (const AnalysisFrame& frame, int band, int light, int lightCount,
                  const LightLevelTuning& tuning, const EffectSelection& effects,
                  const BandColourSet& colours, LightRecord& record) noexcept
{
    // Nothing is clamped on this path, unlike in the frame builders; the arguments reach the rules
    // as given.
    BandColourCache colourCache (frame, colours);
    writeLight (frame, band, light, lightCount, tuning, effects, colourCache, record);
}

void buildSpreadFrame (const AnalysisFrame& frame, int lightCount, int zoneStart, int zoneCount,
                       const LightLevelTuning& tuning, const EffectSelection& effects,
                       const BandColourSet& colours, LightRecord (&output)[maxChannels]) noexcept
{
    const auto n = usableLightCount (lightCount);
    // Lights the loop skips stay dark this way; their `x` and `y` keep the values they had.
    darken (output, n);

    const auto bands = usableBandCount (frame);
    BandColourCache colourCache (frame, colours);
    // With no lights, n - 1 would be -1 and the clamp bounds would be reversed, which std::clamp
    // does not allow.
    const auto start = std::clamp (zoneStart, 0, std::max (n - 1, 0));
    auto length = n - start;

    if (zoneCount > 0)
        length = std::min (length, zoneCount);

    for (int k = 0; k < length; ++k)
    {
        const auto light = start + k;
        const auto place = static_cast<float> (k) / static_cast<float> (std::max (length, 1));
        // Ten lights over four bands get 3, 2, 3 and 2 lights: k = 2 gives 0.8 and band 0, k = 3
        // gives 1.2 and band 1.
        const auto band = std::clamp (static_cast<int> (place * static_cast<float> (bands)), 0, bands - 1);
        // The light's place and count are those of the whole output, so a wave travels across all
        // lights and the zone shows its part of it.
        writeLight (frame, band, light, n, tuning, effects, colourCache, output[light]);
    }
}

void buildMappedFrame (const AnalysisFrame& frame, const ChannelMap& map,
                       const LightLevelTuning& tuning, const EffectSelection& effects,
                       const BandColourSet& colours, LightRecord (&output)[maxChannels], int lightCount) noexcept
{
    const auto n = usableLightCount (lightCount);
    darken (output, n);

    const auto bands = usableBandCount (frame);
    // The map can be shorter or longer than the output, so the smaller count bounds both arrays.
    const auto mapped = std::min (n, static_cast<int> (map.count));
    BandColourCache colourCache (frame, colours);

    for (int light = 0; light < mapped; ++light)
    {
        const int band = map.band[light];

        if (band >= 0 && band < bands)
            writeLight (frame, band, light, n, tuning, effects, colourCache, output[light]);
    }
}

} // namespace korvalin
