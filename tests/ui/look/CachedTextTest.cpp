/*
 * Compares text drawn through CachedText, pixel by pixel, with the same text drawn directly by
 * JUCE. Each test paints both onto equal gradient backgrounds and counts the pixels that differ.
 * One CachedText object is kept across several draws, so the tests cover filling the cache,
 * drawing from it again and replacing its content when text, colour or weight changes. A last test
 * makes sure that nothing is painted for a clipped or empty text.
 */
#include "ui/look/CachedText.h"
#include "ui/look/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace korvalin
{
namespace
{

// A dark, busy background, so that a glyph drawn too faint, too strong or in the wrong place shows.
juce::Image makeBackground (int width, int height)
{
    // The pixels need no clearing, because the gradient fill covers the whole image.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101828u), 0.0f, 0.0f, juce::Colour (0xff402060u),
                                             static_cast<float> (width), static_cast<float> (height), false));
    g.fillAll();
    return image;
}

/** Pixels that differ by more than the rounding of one blend. */
int countDifferingPixels (const juce::Image& a, const juce::Image& b)
{
    // The loops run over the size of the first image, so the second must be at least as large.
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);

            // A pixel counts once, however many of its channels are off. A difference of exactly 1
            // is let through.
            if (std::abs (p.getRed() - q.getRed()) > 1 || std::abs (p.getGreen() - q.getGreen()) > 1
                || std::abs (p.getBlue() - q.getBlue()) > 1)
                ++differing;
        }
    }

    return differing;
}

// On a drawing and its bare background, the pixels that differ are those the text has touched.
int countLitPixels (const juce::Image& drawn, const juce::Image& background)
{
    return countDifferingPixels (drawn, background);
}

// One parameter set for the comparison. The scale enlarges both the image and the drawing, while
// the font height and the box stay in unscaled units.
struct TextCase
{
    const char* name;
    const char* text;
    float fontHeight;
    int weight;
    juce::uint32 colour;
    juce::Justification justification;
    float scale;
};

// GoogleTest finds this by its name and argument type, and prints the case name instead of the raw
// bytes of the struct.
void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class CachedTextDrawing : public ::testing::TestWithParam<TextCase>
{
};

// Drawn from the cache, a text looks as drawText draws it, whatever colour the context held before, at any
// pixel scale, and again after the cache was filled.
TEST_P (CachedTextDrawing, MatchesDrawTextWhateverTheContextHeld)
{
    const auto& c = GetParam();
    // Placed away from the origin, so that a cached image drawn at 0, 0 would show up as a
    // difference.
    const juce::Rectangle<int> box (13, 7, 120, 14);
    // The image is 160 x 40 at scale 1 and 320 x 80 at scale 2, which holds the scaled box in both
    // cases.
    const auto size = juce::roundToInt (160.0f * c.scale);

    auto expected = makeBackground (size, size / 4);
    {
        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        g.setFont (makeFont (c.fontHeight, c.weight));
        g.setColour (juce::Colour (c.colour));
        g.drawText (c.text, box, c.justification, false);
    }

    // Lives outside the loop: the first pass fills the cache and the second draws from what is
    // already there.
    CachedText cached;

    for (int pass = 0; pass < 2; ++pass)
    {
        auto drawn = makeBackground (size, size / 4);
        juce::Graphics g (drawn);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        g.setColour (juce::Colours::red.withAlpha (0.3f));   // left over from some earlier drawing
        cached.draw (g, c.text, c.fontHeight, c.weight, juce::Colour (c.colour), box, c.justification);

        // Guards against a hollow pass. If the reference itself showed no text, two empty
        // backgrounds would match perfectly.
        EXPECT_GT (countLitPixels (expected, makeBackground (size, size / 4)), 20) << "pass " << pass;
        EXPECT_EQ (countDifferingPixels (drawn, expected), 0) << "pass " << pass;
    }
}

// The cases vary what could go wrong in a cached copy: translucent colours, each horizontal
// justification, a pixel scale of 2, and a text that is cut at the end of its box.
INSTANTIATE_TEST_SUITE_P (Texts, CachedTextDrawing,
    ::testing::Values (TextCase { "OpaqueCentred", "Low-Mid", 9.5f, Bold, 0xffe0a0ffu, juce::Justification::centred, 1.0f },
                       TextCase { "TranslucentLeft", "drag dividers = ranges", 9.0f, Regular, 0x8cffffffu,
                                  juce::Justification::centredLeft, 1.0f },
                       TextCase { "LargeRight", "124.0", 18.0f, Bold, 0xffe8e8f0u, juce::Justification::centredRight, 1.0f },
                       TextCase { "TranslucentAtDoubleScale", "Brilliance", 9.5f, Bold, 0xe6ffd040u,
                                  juce::Justification::centred, 2.0f },
                       TextCase { "CutAtTheBoxEnd", "a line of text far longer than its box can hold", 11.0f, Bold,
                                  0xffffffffu, juce::Justification::centredLeft, 1.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (CachedText, FollowsEachChangeOfWhatItDraws)
{
    const juce::Rectangle<int> box (10, 10, 100, 16);
    CachedText cached;

    struct Step
    {
        const char* text;
        juce::uint32 colour;
        int weight;
    };

    // Each of the middle steps changes a single input: first the text, then the colour, then the
    // weight. A cache that overlooked one of them would draw the step before. The last step
    // returns to the first, after other content has taken its place.
    const Step steps[] = { { "BUILDING", 0xff80ff80u, Bold }, { "DROP", 0xff80ff80u, Bold },
                           { "DROP", 0xffff8080u, Bold }, { "DROP", 0xffff8080u, Regular },
                           { "BUILDING", 0xff80ff80u, Bold } };

    for (const auto& step : steps)
    {
        auto expected = makeBackground (128, 36);
        {
            juce::Graphics g (expected);
            g.setFont (makeFont (11.0f, step.weight));
            g.setColour (juce::Colour (step.colour));
            g.drawText (step.text, box, juce::Justification::centred, false);
        }

        auto drawn = makeBackground (128, 36);
        // A fresh context and background for each step, so only the cache carries anything over
        // from the step before.
        juce::Graphics g (drawn);
        cached.draw (g, step.text, 11.0f, step.weight, juce::Colour (step.colour), box, juce::Justification::centred);
        EXPECT_EQ (countDifferingPixels (drawn, expected), 0) << step.text << " " << std::hex << step.colour;
    }
}

TEST (CachedText, DrawsNothingOutsideTheClipOrForAnEmptyText)
{
    const auto background = makeBackground (128, 36);
    CachedText cached;

    // An explicit copy is needed, because juce::Image objects share their pixels when assigned,
    // and drawing would then change the background as well.
    auto clippedAway = background.createCopy();
    {
        juce::Graphics g (clippedAway);
        // The clip keeps rows 30 to 35, while the text box covers rows 4 to 19, so the two do not
        // meet.
        g.reduceClipRegion (0, 30, 128, 6);
        cached.draw (g, "DROP", 11.0f, Bold, juce::Colours::white, { 10, 4, 100, 16 }, juce::Justification::centred);
    }

    auto empty = background.createCopy();
    {
        juce::Graphics g (empty);
        // The same object was last asked for a real text, so an empty one must not bring that text
        // back.
        cached.draw (g, {}, 11.0f, Bold, juce::Colours::white, { 10, 4, 100, 16 }, juce::Justification::centred);
    }

    EXPECT_EQ (countDifferingPixels (clippedAway, background), 0);
    EXPECT_EQ (countDifferingPixels (empty, background), 0);
}

} // namespace
} // namespace korvalin
