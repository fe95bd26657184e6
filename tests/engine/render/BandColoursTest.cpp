/*
 * Checks how each band gets its colour: from the palette while it has entries, then from the
 * default table, shifted by a rotation and turned slightly in hue over the beat. The first tests
 * call makeBandColours with explicit values. The later ones go through buildBandColours, which
 * takes palette, options and pending rotation from an InstanceSlot and changes that slot, so the
 * order of calls within a test matters.
 */
#include "engine/bus/InstanceBandColours.h"
#include "engine/bus/InstanceSlot.h"
#include "engine/render/BandColours.h"
#include "support/DefaultColours.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::getDefaultColourRgb;

TEST (BandColours, DefaultTableRoundedToEightBits)
{
    const auto colours = makeBandColours (Palette {}, 6, 0, 0.0f);
    ASSERT_EQ (colours.count, 6);

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (colours.rgb[i], getDefaultColourRgb (i)) << i;
}

TEST (BandColours, PaletteEntriesThenTableByPlace)
{
    Palette palette;
    palette.count = 3;
    palette.rgb[0] = 0x112233;
    palette.rgb[1] = 0xff000000u | 0x445566;  // bits above the colour are ignored
    palette.rgb[2] = 0x000000;                // black is a colour like any other
    palette.rgb[3] = 0xabcdef;                // beyond the count: not used

    const auto six = makeBandColours (palette, 6, 0, 0.0f);
    EXPECT_EQ (six.rgb[0], 0x112233u);
    EXPECT_EQ (six.rgb[1], 0x445566u);
    EXPECT_EQ (six.rgb[2], 0x000000u);
    EXPECT_EQ (six.rgb[3], getDefaultColourRgb (3));
    EXPECT_EQ (six.rgb[5], getDefaultColourRgb (5));

    // With twelve bands the table is indexed by the band's place among twelve: band 11 takes entry 5.
    palette.count = 4;
    // Bands 0 to 3 use the palette; the others take table entry band * 6 / 12, so band 4 takes
    // entry 2 and band 10 entry 5.
    const auto twelve = makeBandColours (palette, 12, 0, 0.0f);
    ASSERT_EQ (twelve.count, 12);
    EXPECT_EQ (twelve.rgb[4], getDefaultColourRgb (2));
    EXPECT_EQ (twelve.rgb[10], getDefaultColourRgb (5));
    EXPECT_EQ (twelve.rgb[11], getDefaultColourRgb (5));
}

TEST (BandColours, RotationShiftsWhichEntryEachBandTakes)
{
    Palette palette;
    palette.count = 2;
    palette.rgb[0] = 0x010101;
    palette.rgb[1] = 0x020202;

    // The rotation is added to the band before the lookup and wraps at the band count: band 0
    // looks up place 1, band 3 place (3 + 1) % 4 = 0.
    const auto rotated = makeBandColours (palette, 4, 1, 0.0f);
    EXPECT_EQ (rotated.rgb[0], 0x020202u);
    EXPECT_EQ (rotated.rgb[1], getDefaultColourRgb (3));  // place 2 of 4 -> entry 3
    EXPECT_EQ (rotated.rgb[2], getDefaultColourRgb (4));  // place 3 of 4 -> entry 4
    EXPECT_EQ (rotated.rgb[3], 0x010101u);                // wraps to place 0
}

TEST (BandColours, ZeroBandsAreOneBand)
{
    const auto colours = makeBandColours (Palette {}, 0, 0, 0.0f);
    EXPECT_EQ (colours.count, 1);
    EXPECT_EQ (colours.rgb[0], getDefaultColourRgb (0));
}

TEST (BandColours, HueBreathOverFourBeats)
{
    // A sine with a period of four beats and a peak of 1/72 turn, or 5 degrees. Half a beat gives
    // sin(45 degrees) = 0.7071 of the peak, and negative positions continue the same curve.
    const struct { double beatPosition; float turns; } cases[] {
        { 0.0, 0.0f }, { 1.0, 1.0f / 72.0f }, { 2.0, 0.0f }, { 3.0, -1.0f / 72.0f },
        { 4.0, 0.0f }, { 5.0, 1.0f / 72.0f }, { -1.0, -1.0f / 72.0f }, { 0.5, 0.70710678f / 72.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (hueBreathOffset (c.beatPosition), c.turns, 1e-6f) << c.beatPosition;
}

TEST (BandColours, HueBreathTurnsRedFiveDegrees)
{
    Palette red;
    red.count = 1;
    red.rgb[0] = 0xff0000;

    // Five degrees is 5/60 of the way to the next primary or secondary colour: 255 * 5 / 60 =
    // 21.25, rounded to 0x15. Forward it goes into green, backward into blue.
    EXPECT_EQ (makeBandColours (red, 1, 0, 1.0f / 72.0f).rgb[0], 0xff1500u);
    EXPECT_EQ (makeBandColours (red, 1, 0, -1.0f / 72.0f).rgb[0], 0xff0015u);
}

struct SlotFixture : ::testing::Test
{
    InstanceSlot slot { 1 };
    AnalysisFrame frame = initAnalysisFrame();

    void SetUp() override
    {
        // With the breath off, colours depend on palette and rotation alone and can be compared
        // exactly.
        slot.optHueBreath = false;
    }
};

TEST_F (SlotFixture, RotationAdvancesOncePerTickWithABoundary)
{
    slot.optColorRotate = true;

    // Two boundaries drained in one tick leave one request behind.
    slot.rotateRequest = true;
    slot.rotateRequest = true;
    buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 1);
    EXPECT_FALSE (slot.rotateRequest);

    buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 1);  // no boundary, no turn

    slot.rotateRequest = true;
    const auto colours = buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 2);
    // The rotation advances before the colours are made, so this same call already shows entry 2
    // in band 0.
    EXPECT_EQ (colours.rgb[0], getDefaultColourRgb (2));

    slot.rotation = 5;
    slot.rotateRequest = true;
    buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 0);  // wraps at the band count
}

TEST_F (SlotFixture, BoundariesWhileRotationIsOffAreDropped)
{
    slot.optColorRotate = false;
    slot.rotateRequest = true;
    // The request is cleared even with the option off; otherwise switching rotation on later would
    // cause a turn for an old boundary.
    buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 0);
    EXPECT_FALSE (slot.rotateRequest);

    slot.optColorRotate = true;
    buildBandColours (slot, frame);
    EXPECT_EQ (slot.rotation, 0);
}

TEST_F (SlotFixture, UsesTheNewestPaletteAndTheHueBreathOption)
{
    Palette palette;
    palette.count = 1;
    palette.rgb[0] = 0xff0000;
    slot.palettes.write (palette);
    // Beat 1 is the peak of the breath, so the option makes a visible difference.
    frame.beatPosition = 1.0;

    EXPECT_EQ (buildBandColours (slot, frame).rgb[0], 0xff0000u);

    slot.optHueBreath = true;
    const auto colours = buildBandColours (slot, frame);
    EXPECT_EQ (colours.count, 6);
    EXPECT_EQ (colours.rgb[0], 0xff1500u);
}

TEST_F (SlotFixture, ZeroBandFrameRotatesWithinOneBand)
{
    slot.optColorRotate = true;
    slot.rotateRequest = true;
    frame.bandCount = 0;

    const auto colours = buildBandColours (slot, frame);
    // Zero bands count as one, so 0 + 1 wraps straight back to 0.
    EXPECT_EQ (slot.rotation, 0);
    EXPECT_EQ (colours.count, 1);
}

} // namespace
} // namespace korvalin
