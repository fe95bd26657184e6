/*
 * Paints a spectrum view of fixed size into an off-screen image and checks single pixels or pixel
 * counts, so layout, colours and hover states can be tested without a window. A test feeds
 * identical analysis frames until the smoothing has settled, sets gates or sends a mouse move,
 * then paints and reads colours back. Columns come from the view's own frequency mapping; rows
 * follow from the plot, where a gate or level v lies at y = 438 - 400 * v. The fixture's view
 * keeps its state between paints of one test, which the before-and-after comparisons rely on.
 */
#include "support/ComponentMouse.h"
#include "support/SpectrumAnalyzerTestAccess.h"
#include "ui/look/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvalin
{
namespace
{

using Access = SpectrumAnalyzerTestAccess;

/** A view whose plot is x 16..1000 and y 38..438, painted on its own (without its child controls). Bands are
    coloured red, green, blue, red, green, blue so that each pixel's owner can be read from its hue. */
class SpectrumPaint : public ::testing::Test
{
protected:
    SpectrumPaint()
    {
        // The literal rows used by the tests hold for this size; another size moves the plot's
        // edges and with them the expected pixels.
        view.setSize (1016, 472);

        Palette palette;
        palette.count = 6;

        for (int i = 0; i < 6; ++i)
            palette.rgb[i] = i % 3 == 0 ? 0xff0000u : i % 3 == 1 ? 0x00ff00u : 0x0000ffu;

        view.setPalette (palette);
    }

    juce::Image paint() const
    {
        // The image starts fully transparent, so every alpha value read back comes from what the
        // view painted.
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        // The cast is needed because view is const inside this const method, while paint is a
        // non-const member function.
        const_cast<SpectrumAnalyzerComponent&> (view).paint (g);
        return image;
    }

    float xOf (float hz) const { return view.frequencyToX (hz, view.plotArea()); }
    // Truncates to the pixel column that contains the position, so a line at x = 500.7 is looked
    // up in column 500.
    int xAt (float hz) const { return static_cast<int> (xOf (hz)); }

    // Calls fill once on a freshly initialised frame and pushes that same frame count times.
    // Fields that fill leaves alone keep their initial values, and the repeats give smoothed
    // values time to approach their targets.
    void push (int count, const std::function<void (AnalysisFrame&)>& fill)
    {
        auto frame = initAnalysisFrame();
        fill (frame);

        for (int i = 0; i < count; ++i)
            view.pushFrame (frame);
    }

    // True when the channel exceeds both others by at least 60, so greys fail for every channel.
    // The bare panel (0x14, 0x15, 0x24) is not blue either: 36 is less than 20 + 60.
    static bool mostly (juce::Colour c, int channel)
    {
        const int rgb[] { c.getRed(), c.getGreen(), c.getBlue() };

        for (int other = 0; other < 3; ++other)
            if (other != channel && rgb[channel] < rgb[other] + 60)
                return false;

        return true;
    }

    // The right and bottom edges of the area are exclusive: a box at x 10 with width 32 covers
    // columns 10 to 41.
    static int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    // Requires both blue and green to stand well above red, so a pure blue or a grey pixel does
    // not count as cyan.
    static bool isCyan (juce::Colour c) { return c.getBlue() > c.getRed() + 80 && c.getGreen() > c.getRed() + 60; }

    static constexpr int red = 0, green = 1, blue = 2;
    SpectrumAnalyzerComponent view;
};

TEST_F (SpectrumPaint, BackgroundIsTheTranslucentPanelWithRoundedCorners)
{
    const auto image = paint();
    // Column 8 is left of the plot, which starts at 16, so nothing but the background is sampled.
    const auto margin = image.getPixelAt (8, 200);

    EXPECT_NEAR (margin.getAlpha(), 140, 1);
    // Pixels are stored premultiplied with 8 bits per channel, so at alpha 140 a colour comes back
    // slightly rounded: 21 is stored as about 11.5 and reads as 20 or 22. Hence the tolerance of
    // 2.
    EXPECT_NEAR (margin.getRed(), 0x14, 2);
    EXPECT_NEAR (margin.getGreen(), 0x15, 2);
    EXPECT_NEAR (margin.getBlue(), 0x24, 2);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1015, 471).getAlpha(), 0);
}

TEST_F (SpectrumPaint, GridLineMarksEachLabelledFrequency)
{
    const auto image = paint();
    const auto onLine = image.getPixelAt (xAt (1000.0f), 100);
    const auto beside = image.getPixelAt (xAt (1000.0f) + 3, 100);

    EXPECT_GT (onLine.getRed(), beside.getRed() + 8);
    EXPECT_GT (onLine.getAlpha(), beside.getAlpha());

    // The labels sit under the plot, centred on their lines.
    const auto bright = [] (juce::Colour c) { return c.getRed() > 90 && c.getAlpha() > 120; };
    EXPECT_GT (countPixels (image, { xAt (10000.0f) - 16, 441, 32, 12 }, bright), 5);
    // No label belongs at 700 Hz, which shows that the count above comes from text and not from
    // the strip itself.
    EXPECT_EQ (countPixels (image, { xAt (700.0f) - 6, 441, 12, 12 }, bright), 0);
}

TEST_F (SpectrumPaint, CurveIsFilledInEachBandsColourUpToItsHeight)
{
    // Spectrum energy only in the lower half of the bins: the low bands fill, the top band stays empty.
    push (40, [] (AnalysisFrame& f)
    {
        for (int j = 0; j < 48; ++j)
            f.spectrum[j] = 5.0f;
    });

    const auto image = paint();

    EXPECT_TRUE (mostly (image.getPixelAt (xAt (35.0f), 300), red));      // Sub
    EXPECT_TRUE (mostly (image.getPixelAt (xAt (57.0f), 300), red));      // just left of the 60 Hz divider
    EXPECT_TRUE (mostly (image.getPixelAt (xAt (63.0f) + 1, 300), green)); // just right of it
    // Row 100 is (438 - 100) / 400 = 84.5 % of the way up, so the curve must reach at least that
    // high here.
    EXPECT_TRUE (mostly (image.getPixelAt (xAt (350.0f), 100), blue));    // Low-Mid, high in the plot
    // The 4 px offset keeps the sample off the grid line at 10 kHz, which would change colour and
    // alpha.
    EXPECT_FALSE (mostly (image.getPixelAt (xAt (10000.0f) + 4, 300), blue)); // Brilliance: no curve there
    // With no fill above it, the panel's own alpha of 140 shows through.
    EXPECT_NEAR (image.getPixelAt (xAt (10000.0f) + 4, 300).getAlpha(), 140, 2);
}

TEST_F (SpectrumPaint, GatedBandFillsStronger)
{
    push (40, [] (AnalysisFrame& f)
    {
        for (auto& s : f.spectrum)
            s = 5.0f;
    });
    const auto quiet = paint().getPixelAt (xAt (120.0f), 400);

    // The view is already settled on this spectrum, so the gated flag is the only input that
    // differs between the two paints.
    push (40, [] (AnalysisFrame& f)
    {
        for (auto& s : f.spectrum)
            s = 5.0f;

        // Band 1 spans 60..250 Hz and so contains the 120 Hz sample column.
        f.bands[1].gated = 1.0f;
    });
    const auto gated = paint().getPixelAt (xAt (120.0f), 400);

    EXPECT_TRUE (mostly (quiet, green));
    EXPECT_GT (gated.getAlpha(), quiet.getAlpha() + 30);
    EXPECT_GT (gated.getGreen(), quiet.getGreen());
}

TEST_F (SpectrumPaint, DividerTurnsCyanWithItsFrequencyWhenHovered)
{
    const auto x = xAt (250.0f);
    // The box covers rows 18 to 31, above the plot's top edge at 38, so the divider's line inside
    // the plot is not counted.
    const juce::Rectangle<int> labelBox (x - 40, 18, 80, 14);
    const auto idle = paint();

    EXPECT_FALSE (isCyan (idle.getPixelAt (x, 300)));
    EXPECT_GT (idle.getPixelAt (x, 300).getRed(), idle.getPixelAt (x + 4, 300).getRed() + 20);
    EXPECT_EQ (countPixels (idle, labelBox, isCyan), 0);

    view.mouseMove (test::makeMouseEvent (view, { xOf (250.0f), 200.0f }));
    // Divider 1 separates bands 1 and 2. Without the hover state the colour checks below would say
    // nothing, so a miss stops the test.
    ASSERT_EQ (Access::hoverDivider (view), 1);
    const auto hovered = paint();

    EXPECT_TRUE (isCyan (hovered.getPixelAt (x, 300)));
    EXPECT_TRUE (isCyan (hovered.getPixelAt (x, 38)));   // the handle
    EXPECT_GT (countPixels (hovered, labelBox, isCyan), 10);
}

TEST_F (SpectrumPaint, GateLineIsDashedInTheBandsColour)
{
    const float gates[maxBands] { 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    view.setGates (gates);

    // Band 2 (250..500 Hz) is blue; its dashes run from its left edge + 3 px: 4 px of dash, 3 px of gap.
    const auto start = xOf (250.0f) + 3.0f;
    const auto image = paint();
    // Measured from start, the first dash covers 0..4, the gap 4..7 and the second dash 7..11, so
    // offsets 2, 5.5 and 9 fall well inside each. The row is 438 - 400 * 0.5 = 238.
    const auto dash = image.getPixelAt (static_cast<int> (start + 2.0f), 238);
    const auto gap = image.getPixelAt (static_cast<int> (start + 5.5f), 238);
    const auto secondDash = image.getPixelAt (static_cast<int> (start + 9.0f), 238);

    EXPECT_TRUE (mostly (dash, blue));
    EXPECT_TRUE (mostly (secondDash, blue));
    EXPECT_FALSE (mostly (gap, blue));

    // Handle in the middle of the band.
    const auto centre = static_cast<int> ((xOf (250.0f) + xOf (500.0f)) / 2.0f);
    EXPECT_TRUE (mostly (image.getPixelAt (centre, 238), blue));
    EXPECT_GT (image.getPixelAt (centre, 238).getBlue(), 150);
}

TEST_F (SpectrumPaint, HoveredGateShowsItsPercentage)
{
    const float gates[maxBands] { 0.0f, 0.0f, 0.42f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    view.setGates (gates);
    const auto cx = (xOf (250.0f) + xOf (500.0f)) / 2.0f;
    const auto gy = 438.0f - 400.0f * 0.42f;
    // For a gate of 0.42 the line is at 438 - 168 = 270, so the label box covers rows 252 to 264.
    const juce::Rectangle<int> labelBox (static_cast<int> (cx) - 34, static_cast<int> (gy) - 18, 68, 13);
    const auto isBlue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60 && c.getAlpha() > 150; };

    EXPECT_EQ (countPixels (paint(), labelBox, isBlue), 0);

    // The pointer is 20 px right of the band's centre, so the gate must be found along its line
    // and not just at the centre.
    view.mouseMove (test::makeMouseEvent (view, { cx + 20.0f, gy }));
    ASSERT_EQ (Access::hoverGate (view), 2);
    const auto hovered = paint();
    EXPECT_GT (countPixels (hovered, labelBox, isBlue), 10);

    // The same label drawn by hand: "gate 42%".
    juce::Image expected (juce::Image::ARGB, 68, 13, true);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (0xff0000ffu));
        g.setFont (makeFont (10.0f, Bold));
        g.drawText ("gate 42%", 0, 0, 68, 13, juce::Justification::centred, false);
    }
    const auto inLabel = [] (juce::Colour c) { return c.getAlpha() > 200; };
    const auto drawnPixels = countPixels (expected, { 0, 0, 68, 13 }, inLabel);
    int matching = 0;

    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 68; ++x)
            if (inLabel (expected.getPixelAt (x, y)) && isBlue (hovered.getPixelAt (labelBox.getX() + x, labelBox.getY() + y)))
                ++matching;

    // Guards the ratio below, which would hold trivially as 0 >= 0 if the reference text had drawn
    // nothing.
    EXPECT_GT (drawnPixels, 20);
    // Nine tenths is enough because edge pixels may be blended differently over the view than on a
    // transparent image.
    EXPECT_GE (matching, drawnPixels * 9 / 10);
}

TEST_F (SpectrumPaint, LevelLineSitsAtTheSmoothedLevel)
{
    push (60, [] (AnalysisFrame& f) { f.bands[3].level = 0.5f; });   // band 3 (500..2000 Hz) is red
    const auto image = paint();
    // Stays 4 px clear of the 1 kHz grid line.
    const auto x = xAt (1000.0f) + 4;

    EXPECT_TRUE (mostly (image.getPixelAt (x, 238), red));
    EXPECT_GT (image.getPixelAt (x, 238).getAlpha(), 220);
    // Ten rows up or down equal 10 / 400 = 0.025 of level, so this pair bounds both the line's
    // thickness and any remaining smoothing error.
    EXPECT_FALSE (mostly (image.getPixelAt (x, 228), red));
    EXPECT_FALSE (mostly (image.getPixelAt (x, 248), red));
}

TEST_F (SpectrumPaint, BandNamesAndCountAreWritten)
{
    const auto before = paint();
    // Insets of 6 px on both sides keep the dividers at 500 and 2000 Hz out of the count.
    const juce::Rectangle<int> nameBox (xAt (500.0f) + 6, 41, xAt (2000.0f) - xAt (500.0f) - 12, 12);   // "High-Mid"
    EXPECT_GT (countPixels (before, nameBox, [] (juce::Colour c) { return c.getRed() > c.getBlue() + 80 && c.getAlpha() > 150; }), 10);

    const auto countBox = view.bandCountCaptionArea();
    const auto bright = [] (juce::Colour c) { return c.getRed() > 100 && c.getAlpha() > 120; };
    EXPECT_GT (countPixels (before, countBox, bright), 10);

    view.changeBandCount (+1);
    const auto after = paint();
    int differing = 0;

    // Both images are compared over the box fetched before the change, so the coordinates match
    // pixel for pixel.
    for (int y = countBox.getY(); y < countBox.getBottom(); ++y)
        for (int x = countBox.getX(); x < countBox.getRight(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                ++differing;

    EXPECT_GT (differing, 5) << "6 bands became 7 bands";
}

TEST_F (SpectrumPaint, TransientFlashBrightensTheWholeViewForTenRefreshes)
{
    const auto base = paint().getPixelAt (8, 200);

    push (1, [] (AnalysisFrame& f) { f.transient = true; });
    const auto flashed = paint().getPixelAt (8, 200);
    EXPECT_GT (flashed.getRed(), base.getRed() + 10);
    EXPECT_GT (flashed.getAlpha(), base.getAlpha() + 5);

    // Together with the transient frame this makes ten refreshes, and the flash must still be
    // visible after the tenth.
    push (9, [] (AnalysisFrame&) {});
    EXPECT_GT (paint().getPixelAt (8, 200).getRed(), base.getRed());

    push (1, [] (AnalysisFrame&) {});
    // The eleventh refresh must restore the exact starting colour, with no remainder of the flash.
    EXPECT_EQ (paint().getPixelAt (8, 200), base);
}

TEST_F (SpectrumPaint, TinyAndOddSizesPaintWithoutAPlot)
{
    auto layout = makeDefaultBandConfig();
    layout.count = 0;
    view.setBandConfig (layout);

    // At the fixture's size the margins take 16 + 16 px of width and 38 + 34 px of height. With
    // the same margins a 30 px width or a 72 px height leaves no room for a plot.
    for (const auto& size : { juce::Point<int> (10, 10), juce::Point<int> (30, 60), juce::Point<int> (524, 72),
                              juce::Point<int> (40, 400) })
    {
        view.setSize (size.x, size.y);
        const auto image = paint();
        EXPECT_EQ (image.getWidth(), size.x);
    }

    // Below 73 px of height no grid line is drawn.
    view.setSize (1016, 72);
    const auto flat = paint();
    EXPECT_EQ (flat.getPixelAt (xAt (1000.0f), 30), flat.getPixelAt (xAt (1000.0f) + 3, 30));
}

} // namespace
} // namespace korvalin
