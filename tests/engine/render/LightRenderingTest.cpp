/*
 * Checks which band drives each light and what is written to the output records, for lights spread
 * over a zone and for lights routed by a channel map. Each test changes the shared setup, renders
 * into an output array prefilled with marker values, and compares it with a list of light and band
 * pairs. Expected records come from renderLight itself, so the routing tests depend on the level
 * and colour rules being checked separately. The last tests pin exact numbers for silence, near
 * darkness and the drop flash.
 */
#include "engine/render/LightColourRule.h"
#include "engine/render/LightRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvalin
{
namespace
{

// A marker that tells a field left alone from one written as 0.
constexpr uint16_t untouched = 0x1234;

// Six bands with distinct levels and hits, so each light shows which band drove it.
struct Rendering
{
    AnalysisFrame frame = initAnalysisFrame();
    LightLevelTuning tuning;
    EffectSelection effects;
    BandColourSet colours = makeBandColours (Palette {}, 6, 0, 0.0f);
    LightRecord output[maxChannels] {};

    Rendering()
    {
        frame.section = Sustained;
        frame.beatPhase = 0.3f;

        for (int b = 0; b < maxBands; ++b)
        {
            // Band 0 gets 0.1 and band 5 gets 0.45, so driving a light from the wrong band changes
            // its brightness.
            frame.bands[b].gated = 0.1f + 0.07f * static_cast<float> (b);
            frame.bands[b].hit = 0.5f;
        }

        // Wave makes every light's level depend on its own index as well.
        effects.effectMode = waveEffect;

        // Records are filled in place: the channel id 7 set here must survive rendering.
        for (auto& light : output)
            light = { 7, untouched, untouched, untouched };
    }

    void buildSpread (int lightCount, int zoneStart, int zoneCount)
    {
        buildSpreadFrame (frame, lightCount, zoneStart, zoneCount, tuning, effects, colours, output);
    }

    // Uses the same renderer as the code under test, so a match proves the choice of band, light
    // index and light count, not the level or colour formulas.
    LightRecord expectedLight (int band, int light, int lightCount) const
    {
        LightRecord record { 7, 0, 0, 0 };
        renderLight (frame, band, light, lightCount, tuning, effects, colours, record);
        return record;
    }

    // Lights listed with their bands are rendered from that band, the rest of the first n are dark
    // with their colour untouched, and nothing beyond n is written.
    void expectLights (int n, const std::vector<std::pair<int, int>>& lit) const
    {
        // Runs over the whole output and not just the first n, to catch writes beyond the light
        // count.
        for (int light = 0; light < maxChannels; ++light)
        {
            SCOPED_TRACE (light);
            const auto& actual = output[light];
            EXPECT_EQ (actual.channelId, 7);

            int band = -1;
            for (const auto& [litLight, litBand] : lit)
                if (litLight == light)
                    band = litBand;

            if (band >= 0)
            {
                const auto expected = expectedLight (band, light, n);
                EXPECT_EQ (actual.brightness, expected.brightness) << "band " << band;
                EXPECT_EQ (actual.x, expected.x) << "band " << band;
                EXPECT_EQ (actual.y, expected.y) << "band " << band;
                // Without this, a light that came out dark in both records would pass as lit.
                EXPECT_GT (actual.brightness, 0);
            }
            else
            {
                EXPECT_EQ (actual.brightness, light < n ? 0 : untouched);
                EXPECT_EQ (actual.x, untouched);
                EXPECT_EQ (actual.y, untouched);
            }
        }
    }
};

struct RenderFixture : ::testing::Test, Rendering {};

TEST_F (RenderFixture, ZoneRouting)
{
    // Within the zone, band = (light - start) * bands / zone length, rounded down. Four lights
    // over six bands give 0, 6/4 = 1, 12/4 = 3 and 18/4 = 4; a zone of two from light 1 gives 0
    // and 6/2 = 3. Lights outside the zone are dark.
    const struct { int lights, zoneStart, zoneCount; std::vector<std::pair<int, int>> lit; } cases[] {
        { 4, 0, 0, { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 4 } } },
        { 4, 10, 0, { { 3, 0 } } },                                  // start beyond the lights: the last one
        { 4, -3, 0, { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 4 } } },    // negative start: from light 0
        { 4, 1, 0, { { 1, 0 }, { 2, 2 }, { 3, 4 } } },               // count 0: to the last light
        { 4, 1, 2, { { 1, 0 }, { 2, 3 } } },
        { 4, 0, 10, { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 4 } } },
        { 5, 0, 0, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } } },  // band 5 drives no light
        { 8, 0, 0, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 3 }, { 6, 4 }, { 7, 5 } } },
        { 1, 0, 0, { { 0, 0 } } },
        { 0, 0, 0, {} },
        { 0, 5, 3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lights << " lights, zone " << c.zoneStart << " + " << c.zoneCount);
        // A new setup per case, because the markers in the output are overwritten by rendering.
        Rendering fresh;
        fresh.buildSpread (c.lights, c.zoneStart, c.zoneCount);
        fresh.expectLights (c.lights, c.lit);
    }
}

TEST_F (RenderFixture, SixtyFourLightsOverTwelveBands)
{
    frame.bandCount = 12;
    colours = makeBandColours (Palette {}, 12, 0, 0.0f);
    buildSpread (64, 0, 0);

    std::vector<std::pair<int, int>> lit;
    for (int light = 0; light < 64; ++light)
        lit.push_back ({ light, light * 12 / 64 });

    expectLights (64, lit);
}

TEST_F (RenderFixture, LightCountBeyondTheOutputIsLimited)
{
    buildSpread (65, 0, 0);
    EXPECT_GT (output[63].brightness, 0);
    // The count is cut to 64, so light 63 is the last one: 63 * 6 / 64 = 5.
    EXPECT_EQ (output[63].brightness, expectedLight (5, 63, 64).brightness);
}

TEST_F (RenderFixture, ZeroBandFrameIsOneBandWithoutHits)
{
    // Routing treats zero bands as one, so all four lights follow band 0, but the hit term still
    // sees a frame without bands.
    frame.bandCount = 0;
    frame.bands[0].gated = 0.2f;
    frame.bands[0].hit = 1.0f;  // would outshine the level if the hit term counted
    effects.effectMode = directEffect;
    tuning.brightnessFloor = 0.0f;
    tuning.punch = 0.0f;
    buildSpread (4, 0, 0);

    // 0.2 * 0.98 * 65535 is about 12844.9, and the conversion cuts it to 12844.
    const auto expected = static_cast<uint16_t> (0.2f * 0.98f * 65535.0f);
    const auto xy = bandColourToXy (0, 1, colours);

    for (int light = 0; light < 4; ++light)
    {
        EXPECT_EQ (output[light].brightness, expected) << light;
        EXPECT_EQ (output[light].x, static_cast<uint16_t> (xy.x * 65535.0f)) << light;
    }
}

TEST_F (RenderFixture, ChannelMapRouting)
{
    ChannelMap map;
    map.count = 6;
    // Negative entries name no band, and 6 and 11 lie beyond the frame's six bands; all four give
    // a dark light.
    const int8_t bands[] { 0, -1, -2, 6, 11, 3 };
    std::copy (std::begin (bands), std::end (bands), map.band);

    buildMappedFrame (frame, map, tuning, effects, colours, output, 8);
    expectLights (8, { { 0, 0 }, { 5, 3 } });  // 1..4 dark by their entries, 6 and 7 beyond the map
}

TEST_F (RenderFixture, ChannelMapLongerThanTheLights)
{
    ChannelMap map;
    map.count = 64;
    // Bands run backward from 5, so following the map cannot be confused with spreading the
    // lights.
    for (int i = 0; i < 64; ++i)
        map.band[i] = static_cast<int8_t> (5 - i % 6);

    buildMappedFrame (frame, map, tuning, effects, colours, output, 3);
    expectLights (3, { { 0, 5 }, { 1, 4 }, { 2, 3 } });
}

TEST_F (RenderFixture, ChannelMapOnZeroBandFrame)
{
    frame.bandCount = 0;
    ChannelMap map;
    map.count = 2;
    map.band[0] = 0;
    map.band[1] = 1;

    buildMappedFrame (frame, map, tuning, effects, colours, output, 2);
    // Entry 0 still finds the single band that an empty frame counts as; entry 1 is beyond it and
    // goes dark.
    expectLights (2, { { 0, 0 } });
}

TEST_F (RenderFixture, ChannelMapWithNoLights)
{
    ChannelMap map;
    map.count = 4;
    buildMappedFrame (frame, map, tuning, effects, colours, output, 0);
    expectLights (0, {});
}

TEST_F (RenderFixture, SilentFrameIgnoresTheFloor)
{
    // Level and hit are zero, so only the floor could light this lamp; silence switches the floor
    // off, and clearing the flag brings it back.
    frame.silent = true;
    frame.bands[0].gated = 0.0f;
    frame.bands[0].hit = 0.0f;
    tuning.brightnessFloor = 0.12f;
    buildSpread (1, 0, 0);
    EXPECT_EQ (output[0].brightness, 0);

    frame.silent = false;
    buildSpread (1, 0, 0);
    EXPECT_GT (output[0].brightness, 0);
}

TEST_F (RenderFixture, NearlyDarkLightIsNotLiftedByTheDrop)
{
    frame.bands[0].gated = 0.0f;
    frame.bands[0].hit = 0.0f;
    frame.dropFlash = 1.0f;
    effects.effectMode = directEffect;
    tuning.brightnessFloor = 0.0004f;
    buildSpread (1, 0, 0);
    // 0.0004 * 65535 = 26.2, cut to 26. Had the drop's 0.4 been added, the value would be above
    // 26000.
    EXPECT_EQ (output[0].brightness, 26);

    tuning.brightnessFloor = 0.3f;
    buildSpread (1, 0, 0);
    EXPECT_EQ (output[0].brightness, 45874);  // 0.3 + 0.4, truncated
}

TEST_F (RenderFixture, BlackPaletteColourAndTheDropPull)
{
    // Black has no chromaticity of its own and takes the white point 0.3127, 0.329. A full drop
    // moves x by 30 percent of the 0.01 to 0.3227, giving 0.3157; y is already at its target.
    colours.rgb[0] = 0x000000;
    const struct { float dropFlash; double x, y; } cases[] {
        { 0.0f, 0.3127, 0.329 },
        { 1.0f, 0.3127 + (0.3227 - 0.3127) * 0.3, 0.329 },
        { 0.5f, 0.3127 + (0.3227 - 0.3127) * 0.15, 0.329 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dropFlash);
        frame.dropFlash = c.dropFlash;
        buildSpread (1, 0, 0);
        // One unit of tolerance covers the cut to 16 bits.
        EXPECT_NEAR (output[0].x, c.x * 65535.0, 1.0);
        EXPECT_NEAR (output[0].y, c.y * 65535.0, 1.0);
    }
}

TEST_F (RenderFixture, DropPullsThirtyPercentTowardWhite)
{
    frame.dropFlash = 1.0f;

    for (int band = 0; band < 6; ++band)
    {
        SCOPED_TRACE (band);
        const auto plain = bandColourToXy (band, 6, colours);
        // Compared before conversion to 16 bits, hence the tighter tolerance. A plain x of 0.64,
        // for example, would move to 0.64 + (0.3227 - 0.64) * 0.3 = 0.5448.
        const auto pulled = computeLightColour (frame, band, colours);
        EXPECT_NEAR (pulled.x, plain.x + (0.3227f - plain.x) * 0.3f, 1e-6f);
        EXPECT_NEAR (pulled.y, plain.y + (0.329f - plain.y) * 0.3f, 1e-6f);
    }
}

} // namespace
} // namespace korvalin
