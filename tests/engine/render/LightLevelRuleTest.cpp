/*
 * Checks how bright a light gets from its band's level, in steps: the section's factor, the
 * effect's shape over the beat, and then the whole rule with floor, punch, dynamics and drop
 * flash. The factor and shape tests pin values that the expected results of the parameterized
 * cases reuse, such as 0.98 for a sustained section and 0.08 for the dark half of a strobe. A
 * change to either shows up in both places.
 */
#include "engine/render/LightLevelRule.h"
#include "engine/render/SectionBrightnessScale.h"
#include "support/SectionPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

TEST (SectionBrightnessScale, FactorPerSection)
{
    // The section is a plain int so that values outside the enum can be passed; 5 and -1 get the
    // factor of Calm. Building follows 0.2 + 0.8 * intensity with the intensity held to 0..1: 0.5
    // gives 0.6 and 2.0 gives 1.0.
    const struct { int section; float intensity; float factor; } cases[] {
        { Building, 0.5f, 0.6f }, { Building, 2.0f, 1.0f }, { Building, -1.0f, 0.2f },
        { Sustained, 0.0f, 0.98f }, { Falling, 1.0f, 0.7f }, { Breakdown, 1.0f, 0.18f },
        { Calm, 1.0f, 0.25f }, { 5, 1.0f, 0.25f }, { -1, 1.0f, 0.25f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (sectionBrightnessScale (c.section, c.intensity), c.factor)
            << ::testing::PrintToString (static_cast<SectionState> (c.section)) << " " << c.intensity;
}

TEST (EffectShape, ShapesOverTheBeat)
{
    // Strobe flashes four times a beat, lit for the first eighth of each quarter. Wave puts a
    // crest at phase * lights on a ring and falls off as exp(-d * d / 1.62), with d the shorter
    // way round: phase 0.9 of 4 lights is 3.6, which is 0.4 from light 0, hence 0.16.
    const struct { int effect; float phase; int light; int lights; float shape; } cases[] {
        { directEffect, 0.7f, 0, 4, 1.0f },
        { 9, 0.7f, 0, 4, 1.0f },                    // unknown effects are Direct
        { pulseEffect, 0.0f, 0, 4, 1.0f },
        { pulseEffect, 0.5f, 0, 4, 0.25f },
        { strobeEffect, 0.1f, 0, 4, 1.0f },        // first half of the first quarter beat
        { strobeEffect, 0.15f, 0, 4, 0.08f },      // second half
        { strobeEffect, 0.3f, 0, 4, 1.0f },        // first half of the second quarter
        { strobeEffect, 0.4f, 0, 4, 0.08f },
        { strobeEffect, 0.85f, 0, 4, 1.0f },
        { strobeEffect, 0.95f, 0, 4, 0.08f },
        { waveEffect, 0.5f, 2, 4, 1.0f },
        { waveEffect, 0.5f, 0, 4, std::exp (-4.0f / 1.62f) },
        { waveEffect, 0.9f, 0, 4, std::exp (-0.16f / 1.62f) },  // 3.6 away one way, 0.4 the other
        { waveEffect, 0.5f, 0, 1, std::exp (-0.25f / 1.62f) },  // a ring of one light
        { waveEffect, 0.9f, 0, 1, std::exp (-0.01f / 1.62f) },
        { waveEffect, 0.5f, 0, 0, std::exp (-0.25f / 1.62f) },  // no lights counts as one
    };

    for (const auto& c : cases)
        EXPECT_NEAR (effectShape (c.effect, c.phase, c.light, c.lights), c.shape, 1e-5f)
            << "effect " << c.effect << " phase " << c.phase << " light " << c.light << " of " << c.lights;
}

TEST (EffectShape, BandChoiceOverridesTheMode)
{
    // A band left at its default follows effectMode, and so do band numbers outside the selection,
    // here 12 and -1.
    EffectSelection effects;
    effects.effectMode = pulseEffect;
    effects.bandEffect[2] = 4;  // Wave
    effects.bandEffect[3] = 1;  // Direct

    EXPECT_EQ (effectForBand (0, effects), pulseEffect);
    EXPECT_EQ (effectForBand (2, effects), waveEffect);
    EXPECT_EQ (effectForBand (3, effects), directEffect);
    EXPECT_EQ (effectForBand (12, effects), pulseEffect);
    EXPECT_EQ (effectForBand (-1, effects), pulseEffect);
}

// A loud sustained frame, band 0 at the given gated level; no floor, punch, dynamics or drop unless set.
struct LevelCase
{
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // The cases fill these members by position; inserting or moving one shifts the values after
    // it.
    float gated = 0.0f;
    float hit = 0.0f;
    bool silent = false;
    float floor = 0.0f;
    float punch = 0.0f;
    float dynamics = 0.0f;
    float dynamicsRatio = 1.0f;
    float dropFlash = 0.0f;
    int effect = directEffect;
    float phase = 0.0f;
    float expected = 0.0f;
};

// Found by argument-dependent lookup, so it must stay in the namespace of LevelCase; without it a
// failure would print raw bytes.
void PrintTo (const LevelCase& levelCase, std::ostream* out)
{
    *out << levelCase.name;
}

class LightLevelRule : public ::testing::TestWithParam<LevelCase> {};

TEST_P (LightLevelRule, Level)
{
    const auto& c = GetParam();

    auto frame = initAnalysisFrame();
    frame.section = Sustained;
    frame.bands[0].gated = c.gated;
    frame.bands[0].hit = c.hit;
    frame.silent = c.silent;
    frame.dynamicsRatio = c.dynamicsRatio;
    frame.dropFlash = c.dropFlash;
    frame.beatPhase = c.phase;

    LightLevelTuning tuning;
    tuning.brightnessFloor = c.floor;
    tuning.punch = c.punch;
    tuning.dynamics = c.dynamics;

    EffectSelection effects;
    effects.effectMode = c.effect;

    EXPECT_NEAR (computeLightLevel (frame, 0, 0, 4, tuning, effects), c.expected, 1e-6f);
}

// Worked values: level 0.5 in a sustained section is 0.49. A floor of 0.2 shrinks it to 0.8 of
// itself and adds 0.2, giving 0.592. Full punch raises the gated level to the power 0.45. Dynamics
// 0.5 with ratio 1.4 scales by 1 + 0.4 * 0.5 = 1.2, and the scale does not drop below 0.25. A full
// hit adds 0.55 * dynamics, but nothing at 0.001. The drop adds 0.4 * dropFlash up to a total of
// 1, and only to lights that are not nearly dark.
INSTANTIATE_TEST_SUITE_P (Cases, LightLevelRule, ::testing::Values (
    LevelCase { "floorLiftsSilence", 0.0f, 0.0f, false, 0.12f, 0, 0, 1, 0, directEffect, 0, 0.12f },
    LevelCase { "silentFrameIgnoresFloor", 0.0f, 0.0f, true, 0.12f, 0, 0, 1, 0, directEffect, 0, 0.0f },
    LevelCase { "floorScalesTheRest", 0.5f, 0.0f, false, 0.2f, 0, 0, 1, 0, directEffect, 0, 0.5f * 0.98f * 0.8f + 0.2f },
    LevelCase { "punchZeroIsLinear", 0.25f, 0.0f, false, 0, 0.0f, 0, 1, 0, directEffect, 0, 0.25f * 0.98f },
    LevelCase { "punchOneLiftsQuietLevels", 0.25f, 0.0f, false, 0, 1.0f, 0, 1, 0, directEffect, 0, std::pow (0.25f, 0.45f) * 0.98f },
    LevelCase { "punchAboveOneIsOne", 0.25f, 0.0f, false, 0, 3.0f, 0, 1, 0, directEffect, 0, std::pow (0.25f, 0.45f) * 0.98f },
    LevelCase { "strobeOnHalf", 0.5f, 0.0f, false, 0, 0, 0, 1, 0, strobeEffect, 0.3f, 0.49f },
    LevelCase { "strobeOffHalf", 0.5f, 0.0f, false, 0, 0, 0, 1, 0, strobeEffect, 0.3f + 0.125f, 0.49f * 0.08f },
    LevelCase { "dynamicsAtThresholdHasNoHitTerm", 0.0f, 1.0f, false, 0, 0, 0.001f, 1.6f, 0, directEffect, 0, 0.0f },
    LevelCase { "dynamicsHitTerm", 0.0f, 1.0f, false, 0, 0, 0.5f, 1.0f, 0, directEffect, 0, 0.55f * 0.5f },
    LevelCase { "dynamicsRatioScales", 0.5f, 0.0f, false, 0, 0, 0.5f, 1.4f, 0, directEffect, 0, 0.49f * 1.2f },
    LevelCase { "dynamicsRatioClamped", 0.5f, 0.0f, false, 0, 0, 1.0f, 0.1f, 0, directEffect, 0, 0.49f * 0.25f },
    LevelCase { "dropLifts", 0.5f, 0.0f, false, 0, 0, 0, 1, 0.5f, directEffect, 0, 0.49f + 0.2f },
    LevelCase { "dropCapsAtOne", 0.9f, 0.0f, false, 0, 0, 0, 1, 1.0f, directEffect, 0, 1.0f },
    LevelCase { "dropLeavesNearlyDarkLights", 0.0f, 0.0f, false, 0.0004f, 0, 0, 1, 1.0f, directEffect, 0, 0.0004f },
    LevelCase { "dropLeavesDarkLights", 0.0f, 0.0f, false, 0, 0, 0, 1, 1.0f, directEffect, 0, 0.0f }),
    [] (const ::testing::TestParamInfo<LevelCase>& testInfo) { return std::string (testInfo.param.name); });

TEST (LightLevelRuleHits, HitTermOnlyForBandsOfTheFrame)
{
    auto frame = initAnalysisFrame();
    frame.bandCount = 2;
    frame.hitDensity = 1.0f;
    frame.bands[1].hit = 1.0f;
    frame.bands[2].hit = 1.0f;  // stale value beyond the frame's bands

    LightLevelTuning tuning;
    tuning.brightnessFloor = 0.0f;
    tuning.dynamics = 1.0f;
    tuning.masterBrightness = 0.5f;

    // The gated levels are not set here, so the light comes from the hit; 0.5 is a full level
    // times masterBrightness.
    EXPECT_FLOAT_EQ (computeLightLevel (frame, 1, 0, 4, tuning, {}), 0.5f);
    EXPECT_FLOAT_EQ (computeLightLevel (frame, 2, 0, 4, tuning, {}), 0.0f);
    // A band number far outside the frame gives darkness too.
    EXPECT_FLOAT_EQ (computeLightLevel (frame, 40, 0, 4, tuning, {}), 0.0f);
}

} // namespace
} // namespace korvalin
