#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"
#include "ui/editor/SectionAppearance.h"
#include "ui/editor/TempoCaption.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

/** One plug-in editor at 680 x 560, painted with whatever frame and swatches a test gives it. */
class KorvalinSyncEditorPaint : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    juce::Image render()
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    static bool near (juce::Colour actual, juce::Colour expected, int tolerance = 8)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= tolerance
            && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
    }

    static bool isBackground (juce::Colour c)
    {
        // Between the tint 0x0d0526 and the window colour 0x050514.
        return c.getRed() <= 0x10 && c.getGreen() <= 0x08 && c.getBlue() <= 0x29;
    }
};

TEST_F (KorvalinSyncEditorPaint, BeatDotGlowsOnlyWhileTheHostPlays)
{
    struct Case { bool hostSynced; float beatPhase; bool wideGlow; bool cyanRing; };
    const Case cases[] = {
        { false, 0.0f, false, false },
        { false, 0.5f, false, false },
        { true,  0.0f, true,  true },
        { true,  1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        access.latestFrame().hostSynced = c.hostSynced;
        access.latestFrame().beatPhase = c.beatPhase;
        const auto image = render();
        const auto label = juce::String (c.hostSynced ? "synced" : "free") + " phase " + juce::String (c.beatPhase);

        // The dot box is (647, 27, 18, 18); a full beat's glow reaches 4 px beyond it.
        EXPECT_EQ (isBackground (image.getPixelAt (644, 36)), ! c.wideGlow) << label;

        // The still glow inside the dot: cyan at alpha 0.2 (51) over the background.
        const auto inside = image.getPixelAt (656, 36);
        if (! c.wideGlow)
        {
            EXPECT_NEAR (inside.getGreen(), 51 * 217 / 255 + 4, 8) << label;
        }

        // The ring's top: cyan when synced, translucent white when not.
        const auto ring = image.getPixelAt (656, 27);
        if (c.cyanRing)
        {
            EXPECT_GT (ring.getGreen() - ring.getRed(), 90) << label;
        }
        else
        {
            EXPECT_LT (std::abs (ring.getGreen() - ring.getRed()), 40) << label;
        }
    }
}

TEST_F (KorvalinSyncEditorPaint, TempoCaptionFollowsTheHostTransport)
{
    EXPECT_STREQ (tempoCaption (true), "BPM | PLAYING");
    EXPECT_STREQ (tempoCaption (false), "BPM | STOPPED");

    // The caption's box (right-aligned at x 640, centred on y 50) shows different text in the two states.
    const auto caption = juce::Rectangle<int> (540, 44, 100, 12);
    access.latestFrame().hostSynced = false;
    const auto stopped = render().getClippedImage (caption).createCopy();
    access.latestFrame().hostSynced = true;
    access.latestFrame().beatPhase = 1.0f;
    const auto playing = render().getClippedImage (caption).createCopy();

    int differing = 0;
    for (int y = 0; y < caption.getHeight(); ++y)
        for (int x = 0; x < caption.getWidth(); ++x)
            differing += stopped.getPixelAt (x, y) != playing.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 20);
}

TEST_F (KorvalinSyncEditorPaint, SectionPillInItsColourWithCalmForUnknownValues)
{
    struct Case { int section; const char* name; juce::uint32 colour; };
    const Case cases[] = {
        { Calm,      "CALM",      0xff32cd32 },
        { Building,  "BUILDING",  0xffffff00 },
        { Sustained, "SUSTAINED", 0xffff8800 },
        { Falling,   "FALLING",   0xffb578ff },
        { Breakdown, "BREAKDOWN", 0xff4b0082 },
        { 5,         "CALM",      0xff32cd32 },
        { -1,        "CALM",      0xff32cd32 },
    };

    for (const auto& c : cases)
    {
        EXPECT_STREQ (sectionName (c.section), c.name);
        access.latestFrame().section = static_cast<SectionState> (c.section);
        const auto image = render();

        // The pill's outline runs along y 76.5 from x 30 to 126; its fill is the colour at alpha 0x2e.
        EXPECT_TRUE (near (image.getPixelAt (70, 76), juce::Colour (c.colour))) << c.section;
        EXPECT_FALSE (near (image.getPixelAt (70, 80), juce::Colour (c.colour), 40)) << c.section;
    }
}

/** WCAG contrast ratio of two opaque colours from their relative luminances. */
double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 channel)
        {
            const auto v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
        };

        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

TEST_F (KorvalinSyncEditorPaint, SectionCaptionsReadAtLeastFourAndAHalfToOneOnTheirPills)
{
    struct Case { int section; bool keepsItsColour; };
    const Case cases[] = { { Calm, true }, { Building, true }, { Sustained, true }, { Falling, true },
                           { Breakdown, false }, { 7, true } };

    for (const auto& c : cases)
    {
        const auto pillColour = juce::Colour (sectionColour (c.section));
        const auto caption = juce::Colour (sectionCaptionColour (c.section));
        EXPECT_EQ (caption == pillColour, c.keepsItsColour) << sectionName (c.section);

        // The pill is its colour at alpha 0x2e over the editor's background gradient, whose ends bound it.
        for (const auto backgroundArgb : { 0xff0d0526u, 0xff050514u })
        {
            const auto pill = juce::Colour (backgroundArgb).overlaidWith (pillColour.withAlpha (juce::uint8 (0x2e)));
            EXPECT_GE (contrastRatio (caption, pill), 4.5) << sectionName (c.section);
        }

        // And the pill as drawn: its brightest caption pixels reach the caption colour.
        access.latestFrame().section = static_cast<SectionState> (c.section);
        const auto image = render();
        juce::Colour brightest;

        for (int y = 80; y < 98; ++y)
            for (int x = 22; x < 134; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = image.getPixelAt (x, y);

        EXPECT_TRUE (near (brightest, caption, 24)) << sectionName (c.section);
    }
}

TEST_F (KorvalinSyncEditorPaint, IntensityBarClampsItsLevel)
{
    // Without the STROBE marker the bar is (152, 86, 386, 6).
    struct Case { float intensity; bool boundary; bool litNearStart; bool litNearEnd; };
    const Case cases[] = {
        { -0.2f, false, false, false },
        { 0.0f,  false, false, false },
        { 0.5f,  false, true,  false },
        { 1.0f,  false, true,  true },
        { 1.3f,  false, true,  true },
    };

    for (const auto& c : cases)
    {
        access.latestFrame().sectionIntensity = c.intensity;
        access.latestFrame().sectionBoundary = c.boundary;
        const auto image = render();

        const auto start = image.getPixelAt (160, 88);
        const auto end = image.getPixelAt (532, 88);
        EXPECT_EQ (start.getBlue() > 200, c.litNearStart) << c.intensity;
        EXPECT_EQ (end.getGreen() > 180, c.litNearEnd) << c.intensity;

        // The empty part of the bar is the hairline: faint white over the background.
        if (! c.litNearEnd)
        {
            EXPECT_GT (end.getRed(), 0x18) << c.intensity;
            EXPECT_LT (end.getRed(), 0x50) << c.intensity;
        }
    }

    // A section boundary covers the whole bar in half-transparent white.
    access.latestFrame().sectionIntensity = 0.0f;
    access.latestFrame().sectionBoundary = true;
    const auto flashed = render().getPixelAt (532, 88);
    EXPECT_GT (flashed.getRed(), 130);
    EXPECT_GT (flashed.getGreen(), 130);
}

TEST_F (KorvalinSyncEditorPaint, StrobeMarkerOnlyWhenAutoStrobeCouldFire)
{
    struct Case { const char* name; bool autoStrobe; float threshold; int section; float intensity; bool silent; bool shown; };
    const Case cases[] = {
        { "sustained at the threshold", true,  0.8f, Sustained, 0.8f,  false, true },
        { "building above it",         true,  0.8f, Building,  0.9f,  false, true },
        { "building below it",         true,  0.8f, Building,  0.7f,  false, false },
        { "lower threshold",           true,  0.5f, Sustained, 0.6f,  false, true },
        { "silent",                    true,  0.8f, Sustained, 1.0f,  true,  false },
        { "calm",                      true,  0.8f, Calm,      1.0f,  false, false },
        { "falling",                   true,  0.8f, Falling,   1.0f,  false, false },
        { "breakdown",                 true,  0.8f, Breakdown, 1.0f,  false, false },
        { "auto strobe off",           false, 0.8f, Sustained, 1.0f,  false, false },
    };

    const auto pink = juce::Colour (0xffff1493);

    for (const auto& c : cases)
    {
        setParameter (*processor, "optAutoStrobe", c.autoStrobe ? 1.0f : 0.0f);
        setParameter (*processor, "strobeThreshold", c.threshold);
        auto& frame = access.latestFrame();
        frame.section = static_cast<SectionState> (c.section);
        frame.sectionIntensity = c.intensity;
        frame.silent = c.silent;
        const auto image = render();

        // The marker is (146, 76, 74, 26): its top outline in pink, and the bar moves on from x 152 to x 234.
        EXPECT_EQ (near (image.getPixelAt (183, 76), pink), c.shown) << c.name;
        EXPECT_EQ (isBackground (image.getPixelAt (226, 88)), c.shown) << c.name;
    }
}

TEST_F (KorvalinSyncEditorPaint, LightStripShowsAtMostSixtyFourSwatches)
{
    for (int i = 0; i < maxChannels; ++i)
    {
        access.swatchColours()[i] = 0xffff0000;
        access.swatchLevels()[i] = 1.0f;
    }

    auto isLit = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; };
    constexpr int rowMiddle = 134;   // the swatch row is (18, 123, 644, 22)

    access.lightCount() = 0;
    auto image = render();
    for (int x = 20; x < 660; x += 16)
        EXPECT_FALSE (isLit (image.getPixelAt (x, rowMiddle))) << x;
    // The hint starts at the left of the row: some of its pixels are lighter than the background.
    int hintPixels = 0;
    for (int x = 18; x < 120; ++x)
        hintPixels += image.getPixelAt (x, rowMiddle).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT (hintPixels, 3);

    access.lightCount() = 1;
    image = render();
    for (int x = 21; x < 660; x += 16)
        EXPECT_TRUE (isLit (image.getPixelAt (x, rowMiddle))) << x;
    EXPECT_TRUE (isLit (image.getPixelAt (658, rowMiddle)));

    // 70 lights show as 64 swatches of (644 - 5 * 63) / 64 px with 5 px gaps between them.
    access.lightCount() = 70;
    image = render();
    const float width = (644.0f - 5.0f * 63.0f) / 64.0f;
    for (int i = 0; i < 64; ++i)
    {
        const float x = 18.0f + static_cast<float> (i) * (width + 5.0f);
        EXPECT_TRUE (isLit (image.getPixelAt (static_cast<int> (x + width / 2.0f), rowMiddle))) << i;
        if (i < 63)
        {
            EXPECT_FALSE (isLit (image.getPixelAt (static_cast<int> (x + width + 2.0f), rowMiddle))) << i;
        }
    }
}

TEST_F (KorvalinSyncEditorPaint, SwatchCoreFollowsTheLightsLevel)
{
    access.lightCount() = 2;
    access.swatchColours()[0] = 0xff00ff00;
    access.swatchLevels()[0] = 1.0f;
    access.swatchColours()[1] = 0xff00ff00;
    access.swatchLevels()[1] = 0.0f;
    const auto image = render();

    // Swatches of 319.5 px: the lit one is pure green, the dark one green at alpha 0.15 over the base.
    EXPECT_TRUE (near (image.getPixelAt (170, 134), juce::Colour (0xff00ff00)));
    const auto dark = image.getPixelAt (500, 134);
    EXPECT_NEAR (dark.getGreen(), static_cast<int> (0.15f * 255.0f + 0.85f * 0x0c), 4);
    EXPECT_NEAR (dark.getRed(), static_cast<int> (0.85f * 0x0c), 4);
}

} // namespace
} // namespace korvalin
