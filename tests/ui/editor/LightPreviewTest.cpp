/*
 * Checks the colour and level that the editor shows for each light, both for merged lights read
 * back as chromaticity and brightness and for lights previewed from an analysis frame. The merged
 * tests pass one light to showMergedLight and look at its two outputs. The preview tests build a
 * frame, a band map, a tuning and an effect choice with small helpers, run them through
 * previewLights into a Strip, and compare single entries. The helper tuning switches floor and
 * dynamics off, so an expected level can be worked out by hand as effect shape times section
 * scale.
 */
#include "engine/render/LightLevelRule.h"
#include "records/DefaultBandColours.h"
#include "support/DefaultColours.h"
#include "ui/editor/LightPreview.h"
#include "ui/look/BrandColours.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

// Colour and level are separate outputs: a half-bright white is still full white with level 0.5.
// Only when the light is practically off does the colour fall back to the panel colour, and even
// then the level keeps its small true value.
TEST (MergedLightSwatch, ChromaticityAtFullLuminance)
{
    struct Case
    {
        const char* name;
        uint16_t x, y, brightness;
        juce::uint32 colour;   // 0 when only the channel checks below apply
        float level;
    };

    // The cut lies between brightness 196 and 197, which are about 0.00299 and 0.00301 of full.
    // The last case has y = 0, where a chromaticity gives no colour to compute, and expects opaque
    // black at full level.
    const Case cases[] = {
        { "flash white",         flashWhiteX, flashWhiteY, 65535, 0xffffffff, 1.0f },
        { "white at half level", flashWhiteX, flashWhiteY, 32768, 0xffffffff, 32768.0f / 65535.0f },
        { "just above the cut",  flashWhiteX, flashWhiteY, 197,   0xffffffff, 197.0f / 65535.0f },
        { "practically off",     flashWhiteX, flashWhiteY, 196,   BrandColours::panel, 196.0f / 65535.0f },
        { "dark",                flashWhiteX, flashWhiteY, 0,     BrandColours::panel, 0.0f },
        { "no chromaticity",     30000,       0,           65535, 0xff000000, 1.0f },
    };

    for (const auto& c : cases)
    {
        uint32_t colour = 0;
        // Starts outside the valid range, so a level that was not written cannot pass for the 0 of
        // the dark case.
        float level = -1.0f;
        showMergedLight ({ 7, c.x, c.y, c.brightness }, colour, level);
        EXPECT_FLOAT_EQ (level, c.level) << c.name;

        const auto actual = juce::Colour (colour);
        const auto expected = juce::Colour (c.colour);
        EXPECT_EQ (actual.getAlpha(), 255) << c.name;
        // Two steps of slack per channel leave room for rounding in the conversion from
        // chromaticity to 8-bit colour.
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << c.name;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << c.name;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << c.name;
    }
}

TEST (MergedLightSwatch, PrimariesComeBackAsTheirOwnColour)
{
    // The sRGB primaries' chromaticities, as 16-bit fields.
    auto field = [] (double v) { return static_cast<uint16_t> (v * 65535.0); };
    // The channel is the index of the one that must dominate: 0 red, 1 green, 2 blue.
    struct Case { double x, y; int channel; };

    for (const auto& c : { Case { 0.64, 0.33, 0 }, Case { 0.30, 0.60, 1 }, Case { 0.15, 0.06, 2 } })
    {
        uint32_t colour = 0;
        float level = 0.0f;
        // Red, for example, goes in as x = 41942 and y = 21626, since the cast drops the fraction.
        // Full brightness keeps the colour clear of the cut to the panel colour.
        showMergedLight ({ 1, field (c.x), field (c.y), 65535 }, colour, level);
        const auto actual = juce::Colour (colour);
        const int channels[] = { actual.getRed(), actual.getGreen(), actual.getBlue() };

        // The bounds are loose on purpose of the 16-bit input: the primary must reach 250, while
        // the other two may bleed up to 40.
        for (int i = 0; i < 3; ++i)
        {
            if (i == c.channel)
            {
                EXPECT_GE (channels[i], 250) << c.channel;
            }
            else
            {
                EXPECT_LE (channels[i], 40) << c.channel << " channel " << i;
            }
        }
    }
}

/** A frame where every band plays fully, in a section that scales the lights by 0.98. */
AnalysisFrame loudFrame()
{
    AnalysisFrame frame;
    frame.bandCount = 6;
    frame.section = Sustained;
    for (auto& band : frame.bands)
        band.gated = 1.0f;
    return frame;
}

/** No floor, no dynamics: a light's level is the effect's shape times 0.98. */
LightLevelTuning plainTuning()
{
    LightLevelTuning tuning;
    tuning.brightnessFloor = 0.0f;
    tuning.dynamics = 0.0f;
    return tuning;
}

// Gives the lights their bands in list order, so { 2, -1, 5 } puts light 0 on band 2, leaves light
// 1 without a band and puts light 2 on band 5. The list must fit into the map, as nothing here
// checks its length.
ChannelMap mapOf (std::initializer_list<int> bands)
{
    ChannelMap map;
    for (auto band : bands)
        map.band[map.count++] = static_cast<int8_t> (band);
    return map;
}

// Holds the output of one preview run. Both arrays have room for maxChannels lights and start at
// zero.
struct Strip
{
    uint32_t colours[maxChannels] {};
    float levels[maxChannels] {};
};

// Without a palette argument an empty one is passed, and the colours then come from the default
// table.
Strip preview (const AnalysisFrame& frame, const ChannelMap& map, const LightLevelTuning& tuning,
               const EffectSelection& effects, int lightCount, const Palette& palette = {})
{
    Strip strip;
    previewLights (frame, map, palette, tuning, effects, lightCount, strip.colours, strip.levels);
    return strip;
}

TEST (LightPreview, EffectShapesTheLevel)
{
    // An effectMode applies to all bands, while a bandEffect other than 0 overrides it for its
    // band. The band numbers lie one higher, because 0 means no override: strobe is 2 as a mode
    // and 3 as a band effect.
    struct Case { const char* name; int effectMode; int bandEffect; float beatPhase; int light; int lights; float shape; };
    // The wave crest sits at beatPhase times the light count, here 0.5 * 4 = light 2. Light 0 is
    // two lights away, which gives exp (-(2 * 2) / 1.62), about 0.085. The strobe is on at phase
    // 0.1 and already off at 0.15, where 0.08 remains.
    const Case cases[] = {
        { "direct",                      0, 0, 0.3f,  0, 4, 1.0f },
        { "pulse at the beat",           1, 0, 0.0f,  0, 4, 1.0f },
        { "pulse halfway",               1, 0, 0.5f,  0, 4, 0.25f },
        { "strobe on",                   2, 0, 0.1f,  0, 4, 1.0f },
        { "strobe off",                  2, 0, 0.15f, 0, 4, 0.08f },
        { "wave crest",                  3, 0, 0.5f,  2, 4, 1.0f },
        { "wave far side",               3, 0, 0.5f,  0, 4, std::exp (-4.0f / 1.62f) },
        { "band's own strobe over wave", 3, 3, 0.15f, 0, 4, 0.08f },
        { "band's own direct over strobe", 2, 1, 0.15f, 0, 4, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto frame = loudFrame();
        frame.beatPhase = c.beatPhase;
        EffectSelection effects;
        effects.effectMode = c.effectMode;
        effects.bandEffect[0] = static_cast<int8_t> (c.bandEffect);
        // All four lights share band 0, so the single override entry governs the whole strip and
        // only the light's position can make a difference.
        const auto strip = preview (frame, mapOf ({ 0, 0, 0, 0 }), plainTuning(), effects, c.lights);
        EXPECT_NEAR (strip.levels[c.light], c.shape * 0.98f, 1.0e-4f) << c.name;
    }
}

TEST (LightPreview, FloorStaysOnForASilentFrame)
{
    AnalysisFrame frame;
    frame.silent = true;
    LightLevelTuning tuning;   // floor 0.12, dynamics 0.7
    EffectSelection effects;

    const auto strip = preview (frame, mapOf ({ 0, 5 }), tuning, effects, 2);
    EXPECT_NEAR (strip.levels[0], 0.12f, 1.0e-5f);
    EXPECT_NEAR (strip.levels[1], 0.12f, 1.0e-5f);

    // The bus renders the same light dark, which the preview deliberately does not follow.
    EXPECT_EQ (computeLightLevel (frame, 0, 0, 2, tuning, effects), 0.0f);

    // Strobe in its off half: the floor times the effect's shape.
    frame.beatPhase = 0.15f;
    // Phase 0.15 leaves the strobe at 0.08, so the expected level is 0.12 * 0.08 = 0.0096.
    effects.effectMode = strobeEffect;
    EXPECT_NEAR (preview (frame, mapOf ({ 0 }), tuning, effects, 1).levels[0], 0.12f * 0.08f, 1.0e-5f);
}

TEST (LightPreview, DynamicsAndDropLiftTheLevel)
{
    AnalysisFrame frame;   // calm: section scale 0.25
    frame.bands[0].hit = 1.0f;
    frame.hitDensity = 1.0f;
    LightLevelTuning tuning;
    tuning.brightnessFloor = 0.0f;
    tuning.dynamics = 0.5f;
    EffectSelection effects;

    // The hit term (0.55 + 0.45) * 1 * 1 * 0.5 beats the silent band's level of 0.
    EXPECT_NEAR (preview (frame, mapOf ({ 0 }), tuning, effects, 1).levels[0], 0.5f, 1.0e-5f);

    // The hit stays at 1, so the drop lifts a light that is already at 0.5.
    frame.dropFlash = 1.0f;
    EXPECT_NEAR (preview (frame, mapOf ({ 0 }), tuning, effects, 1).levels[0], 0.9f, 1.0e-5f);

    // A dark light stays dark through a drop.
    frame.bands[0].hit = 0.0f;
    // The drop flash is still at 1 here; only the hit was removed, which takes the light's own
    // level to 0.
    EXPECT_EQ (preview (frame, mapOf ({ 0 }), tuning, effects, 1).levels[0], 0.0f);
}

TEST (LightPreview, UnmappedLightsAreDark)
{
    auto frame = loudFrame();
    frame.bandCount = 4;

    // Light 1 has no band, light 2's band is beyond the frame's four, lights 3 and 4 lie beyond the map.
    const auto strip = preview (frame, mapOf ({ 2, -1, 5 }), plainTuning(), {}, 5);

    // Light 0 is the control: its band 2 lies within the four, so the dark results below do not
    // come from a dark frame.
    EXPECT_GT (strip.levels[0], 0.9f);
    for (int light = 1; light < 5; ++light)
    {
        EXPECT_EQ (strip.levels[light], 0.0f) << light;
        EXPECT_EQ (strip.colours[light], BrandColours::panel) << light;
    }
}

TEST (LightPreview, PaletteColoursThenTheDefaultTable)
{
    Palette palette;
    palette.count = 3;
    palette.rgb[0] = 0x112233;
    palette.rgb[1] = 0xff0000;
    palette.rgb[2] = 0x00ff00;

    // Each light is mapped to the band of its own number, so a light index below can be read as a
    // band index.
    const auto strip = preview (loudFrame(), mapOf ({ 0, 1, 2, 3, 4, 5 }), plainTuning(), {}, 6, palette);

    // Palette entries carry no alpha; the preview adds full opacity.
    EXPECT_EQ (strip.colours[0], 0xff112233u);
    EXPECT_EQ (strip.colours[1], 0xffff0000u);
    EXPECT_EQ (strip.colours[2], 0xff00ff00u);

    for (int band = 3; band < 6; ++band)
    {
        // Bands past the palette's three entries are looked up by their own number and the band
        // count, not counted from where the palette ended.
        const auto rgb = getDefaultBandColour (band, 6);
        EXPECT_EQ (strip.colours[band], juce::Colour::fromFloatRGBA (rgb.red, rgb.green, rgb.blue, 1.0f).getARGB()) << band;
    }

    // The last of six bands takes the table's last entry.
    EXPECT_EQ (strip.colours[5], test::getDefaultColourArgb (5));
}

TEST (LightPreview, AtMostSixtyFourLightsWithTheWaveOverAllOfThem)
{
    ChannelMap map;
    map.count = maxChannels;
    auto frame = loudFrame();
    frame.beatPhase = 0.5f;
    EffectSelection effects;
    effects.effectMode = waveEffect;

    Strip strip;
    // A negative start value makes the final check for at least 0 prove that the entry was
    // written.
    strip.levels[0] = -1.0f;
    // Asks for more lights than the arrays hold. The writes must stop at maxChannels, while the
    // wave still spans all 70; a wave over 64 lights would have its crest at 32 instead.
    previewLights (frame, map, {}, plainTuning(), effects, 70, strip.colours, strip.levels);

    // The crest sits at light 35 of 70, so light 0 lies 35 lights away from it.
    EXPECT_NEAR (strip.levels[35], 0.98f, 1.0e-4f);
    EXPECT_NEAR (strip.levels[34], 0.98f * std::exp (-1.0f / 1.62f), 1.0e-4f);
    EXPECT_LT (strip.levels[0], 1.0e-6f);
    EXPECT_GE (strip.levels[0], 0.0f);
}

} // namespace
} // namespace korvalin
