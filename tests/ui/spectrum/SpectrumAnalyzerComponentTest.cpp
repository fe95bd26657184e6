/*
 * Feeds hand-made analysis frames to a SpectrumAnalyzerComponent and reads its private display
 * state back through the test access class. Each pushFrame call is one refresh: it moves the
 * smoothed curve and band values toward the frame, lets the peak and the flash decay, and writes
 * one history entry per band. The other cases cover the state the view starts with, gates set from
 * outside during a drag, band colours, the mapping between frequency and x, and the layout and
 * texts of the controls. No message loop is run; the mouse handlers are called directly.
 */
#include "records/BandConfig.h"
#include "support/ComponentMouse.h"
#include "support/DefaultColours.h"
#include "support/SpectrumAnalyzerTestAccess.h"
#include "ui/look/BrandColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace korvalin
{
namespace
{

using Access = SpectrumAnalyzerTestAccess;

AnalysisFrame frameWithSpectrum (float value)
{
    auto frame = initAnalysisFrame();

    for (auto& s : frame.spectrum)
        s = value;

    return frame;
}

// Fills every band entry, also those at or above bandCount, so a view that ignored the count would
// show these values where zeros are expected.
AnalysisFrame frameWithBands (int bandCount, float gated, float level)
{
    auto frame = initAnalysisFrame();
    frame.bandCount = bandCount;

    for (auto& band : frame.bands)
    {
        band.gated = gated;
        band.level = level;
    }

    return frame;
}

TEST (SpectrumAnalyzerView, StartsWithTheDefaultBandsAndAnEmptyHistory)
{
    SpectrumAnalyzerComponent view;
    const auto& bands = Access::bands (view);

    EXPECT_EQ (bands.count, 6);
    EXPECT_STREQ (bands.bands[0].name, getDefaultBandName (0));
    EXPECT_FLOAT_EQ (bands.bands[5].hiHz, 20000.0f);
    EXPECT_FLOAT_EQ (Access::spectrumPeak (view), 0.001f);
    EXPECT_EQ (Access::historyCount (view), 0);
    // An index of -1 means that nothing is hovered or dragged; 0 is a valid band or divider.
    EXPECT_EQ (Access::hoverGate (view), -1);
    EXPECT_EQ (Access::dragDivider (view), -1);
    EXPECT_FALSE (view.autoToggle.getToggleState());
    EXPECT_FALSE (Access::timerRunning (view));
    EXPECT_FALSE (view.isOpaque());
}

TEST (SpectrumAnalyzerView, LoudFrameRaisesThePeakAtOnceAndTheCurveRisesFasterThanItFalls)
{
    SpectrumAnalyzerComponent view;
    view.pushFrame (frameWithSpectrum (3.0f));

    // The curve is drawn relative to the peak on a log1p scale. The peak jumps to log1p (3), so
    // each bin aims at 1.0 and covers 0.55 of the way from 0 in one frame.
    const auto peak = std::log1p (3.0f);
    EXPECT_FLOAT_EQ (Access::spectrumPeak (view), peak);
    EXPECT_FLOAT_EQ (Access::spectrum (view, 0), 0.55f);
    EXPECT_FLOAT_EQ (Access::spectrum (view, 95), 0.55f);

    view.pushFrame (frameWithSpectrum (0.0f));
    // On the silent frame the peak shrinks by 0.5 % and the curve drops by 18 % of its height,
    // from 0.55 to 0.451.
    EXPECT_FLOAT_EQ (Access::spectrumPeak (view), peak * 0.995f);
    EXPECT_FLOAT_EQ (Access::spectrum (view, 40), 0.55f - 0.55f * 0.18f);
}

TEST (SpectrumAnalyzerView, PeakDecaysAfterSilenceSoAQuietSignalIsDrawnNearFullHeight)
{
    SpectrumAnalyzerComponent view;
    view.pushFrame (frameWithSpectrum (100.0f));

    // 0.995 to the power of 4000 is about 2e-9, which takes the peak from log1p (100), about 4.6,
    // well below the floor of 0.00001 where it has to stop.
    for (int i = 0; i < 4000; ++i)
        view.pushFrame (frameWithSpectrum (0.0f));

    EXPECT_FLOAT_EQ (Access::spectrumPeak (view), 0.00001f);
    EXPECT_LT (Access::spectrum (view, 10), 0.001f);

    // The peak jumps to log1p (0.02) on the first of these frames, so the bins aim at 1.0 again.
    // After 30 steps only 0.45 to the power of 30 of the distance is left.
    for (int i = 0; i < 30; ++i)
        view.pushFrame (frameWithSpectrum (0.02f));

    EXPECT_GT (Access::spectrum (view, 10), 0.99f);
}

TEST (SpectrumAnalyzerView, BandsBeyondTheFramesCountFallAndWriteZeroHistory)
{
    SpectrumAnalyzerComponent view;
    view.pushFrame (frameWithBands (12, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ (Access::gated (view, 11), 0.55f);
    EXPECT_FLOAT_EQ (Access::level (view, 11), 0.55f);

    // Bands 4 to 11 still hold 0.8 and 0.7 in this frame, but lie beyond its count of 4 and must
    // be treated as zero.
    view.pushFrame (frameWithBands (4, 0.8f, 0.7f));

    // Rising bands cover 0.55 of the distance: 0.55 + 0.25 * 0.55 = 0.6875. Bands without data
    // lose 12 % instead, from 0.55 to 0.484, a slower fall than the 18 % of the curve.
    EXPECT_FLOAT_EQ (Access::gated (view, 3), 0.55f + (0.8f - 0.55f) * 0.55f);
    EXPECT_FLOAT_EQ (Access::level (view, 3), 0.55f + (0.7f - 0.55f) * 0.55f);
    EXPECT_FLOAT_EQ (Access::gated (view, 4), 0.55f - 0.55f * 0.12f);
    EXPECT_FLOAT_EQ (Access::level (view, 11), 0.55f - 0.55f * 0.12f);
    // The history takes the frame's level before smoothing, 0.7 and not 0.6325. Its arguments are
    // the band and then the slot, and slot 1 belongs to the second frame.
    EXPECT_FLOAT_EQ (Access::history (view, 3, 1), 0.7f);
    EXPECT_FLOAT_EQ (Access::history (view, 4, 1), 0.0f);
    EXPECT_FLOAT_EQ (Access::history (view, 11, 0), 1.0f);
}

TEST (SpectrumAnalyzerView, OutOfRangeAndBrokenValuesAreHeldToTheDisplayRange)
{
    SpectrumAnalyzerComponent view;
    auto frame = frameWithBands (3, 5.0f, -2.0f);
    frame.bands[2].level = std::nanf ("");
    // Infinity is treated as a broken value and shown as 0, whereas the finite 5.0 of band 0 is
    // held to 1.0 and gives 0.55 after one step.
    frame.bands[2].gated = std::numeric_limits<float>::infinity();
    frame.spectrum[7] = std::nanf ("");
    view.pushFrame (frame);

    EXPECT_FLOAT_EQ (Access::gated (view, 0), 0.55f);
    EXPECT_FLOAT_EQ (Access::level (view, 0), 0.0f);
    EXPECT_FLOAT_EQ (Access::history (view, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ (Access::history (view, 2, 0), 0.0f);
    EXPECT_FLOAT_EQ (Access::gated (view, 2), 0.0f);
    EXPECT_FLOAT_EQ (Access::spectrum (view, 7), 0.0f);
    EXPECT_TRUE (std::isfinite (Access::spectrumPeak (view)));
}

TEST (SpectrumAnalyzerView, HistoryCountStopsAt512WhileThePositionKeepsCycling)
{
    SpectrumAnalyzerComponent view;

    for (int i = 0; i < 511; ++i)
        view.pushFrame (frameWithBands (6, 0.0f, 0.25f));

    EXPECT_EQ (Access::historyCount (view), 511);
    // The position names the slot that the next frame writes, so after 511 frames it is the last
    // slot, still unused.
    EXPECT_EQ (Access::historyPos (view), 511);

    view.pushFrame (frameWithBands (6, 0.0f, 0.5f));
    EXPECT_EQ (Access::historyCount (view), 512);
    EXPECT_EQ (Access::historyPos (view), 0);
    EXPECT_FLOAT_EQ (Access::history (view, 0, 511), 0.5f);

    // Three more frames overwrite slots 0 to 2. Slot 3 keeps 0.25 and is now the oldest entry,
    // while the count stays at 512.
    for (int i = 0; i < 3; ++i)
        view.pushFrame (frameWithBands (6, 0.0f, 0.75f));

    EXPECT_EQ (Access::historyCount (view), 512);
    EXPECT_EQ (Access::historyPos (view), 3);
    EXPECT_FLOAT_EQ (Access::history (view, 5, 2), 0.75f);
    EXPECT_FLOAT_EQ (Access::history (view, 5, 3), 0.25f);
}

TEST (SpectrumAnalyzerView, FlashStartsOnATransientAndFadesOverTenRefreshes)
{
    SpectrumAnalyzerComponent view;
    auto frame = initAnalysisFrame();
    frame.transient = true;
    view.pushFrame (frame);
    EXPECT_FLOAT_EQ (Access::flash (view), 1.0f);

    frame.transient = false;

    for (int i = 1; i < 10; ++i)
    {
        view.pushFrame (frame);
        EXPECT_NEAR (Access::flash (view), 1.0f - 0.1f * static_cast<float> (i), 1.0e-5f) << i;
        EXPECT_GT (Access::flash (view), 0.001f);
    }

    // Ten float subtractions of 0.1 may leave a tiny remainder, so the tenth refresh is only
    // checked against 0.001. The one after it must give exactly 0.
    view.pushFrame (frame);
    EXPECT_LE (Access::flash (view), 0.001f);
    view.pushFrame (frame);
    EXPECT_EQ (Access::flash (view), 0.0f);
}

TEST (SpectrumAnalyzerView, SetGatesLeavesTheDraggedGateAlone)
{
    SpectrumAnalyzerComponent view;
    view.setSize (600, 300);

    const float first[maxBands] { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f };
    view.setGates (first);

    // Grab gate 3 on its line and drag it to 60 % of the plot height.
    const auto plot = view.plotArea();
    // The middle in pixels lies clear of the dividers at both band edges, so the press can only
    // take the gate. The gates have to be set first, since the press must land on the gate's line.
    const auto b = Access::bands (view).bands[3];
    const auto x = (view.frequencyToX (b.loHz, plot) + view.frequencyToX (b.hiHz, plot)) / 2.0f;
    const auto event = [&] (float y) { return test::makeMouseEvent (view, { x, y }); };

    view.mouseDown (event (plot.getBottom() - 0.1f * plot.getHeight()));
    ASSERT_EQ (Access::dragGate (view), 3);
    view.mouseDrag (event (plot.getBottom() - 0.6f * plot.getHeight()));

    float second[maxBands];
    std::fill (std::begin (second), std::end (second), 0.3f);
    view.setGates (second);

    EXPECT_NEAR (Access::gate (view, 3), 0.6f, 1.0e-5f);

    for (int i = 0; i < maxBands; ++i)
    {
        if (i != 3)
        {
            EXPECT_FLOAT_EQ (Access::gate (view, i), 0.3f) << i;
        }
    }

    // Ending the drag hands gate 3 back to setGates, which is why the second call now reaches it.
    view.mouseUp (event (0.0f));
    view.setGates (second);
    EXPECT_FLOAT_EQ (Access::gate (view, 3), 0.3f);
}

TEST (SpectrumAnalyzerView, BandColourTakesThePaletteThenTheDefaultTable)
{
    SpectrumAnalyzerComponent view;
    auto layout = makeDefaultBandConfig();
    layout.count = 5;
    view.setBandConfig (layout);

    Palette palette;
    palette.count = 3;
    palette.rgb[0] = 0xff0000;
    palette.rgb[1] = 0x12ab34;
    palette.rgb[2] = 0x0000ff;
    view.setPalette (palette);

    // Palette entries are 0xRRGGBB without alpha; the view must return them fully opaque.
    EXPECT_EQ (view.bandColour (0), juce::Colour (0xffff0000u));
    EXPECT_EQ (view.bandColour (1), juce::Colour (0xff12ab34u));
    EXPECT_EQ (view.bandColour (2), juce::Colour (0xff0000ffu));

    // Bands 3 and 4 of five fall back to the default table at indices trunc(3/5 * 6) = 3 and trunc(4/5 * 6) = 4.
    EXPECT_EQ (view.bandColour (3), juce::Colour (test::getDefaultColourArgb (3)));
    EXPECT_EQ (view.bandColour (4), juce::Colour (test::getDefaultColourArgb (4)));

    view.setPalette (Palette {});
    EXPECT_EQ (view.bandColour (0), juce::Colour (test::getDefaultColourArgb (0)));

    // With no bands, the index scaling of the fallback would divide by zero; band 0 must still get
    // the first default colour.
    layout.count = 0;
    view.setBandConfig (layout);
    EXPECT_EQ (view.bandColour (0), juce::Colour (test::getDefaultColourArgb (0)));
}

TEST (SpectrumAnalyzerView, FrequencyAxisIsLogarithmicAcrossThePlot)
{
    SpectrumAnalyzerComponent view;
    view.setSize (1016, 472);
    const auto plot = view.plotArea();

    // The margins are 16 at each side, 38 at the top and 34 at the bottom: 1016 - 32 = 984 and 472
    // - 72 = 400.
    EXPECT_EQ (plot, juce::Rectangle<float> (16.0f, 38.0f, 984.0f, 400.0f));
    EXPECT_FLOAT_EQ (view.frequencyToX (20.0f, plot), 16.0f);
    EXPECT_FLOAT_EQ (view.frequencyToX (20000.0f, plot), 1000.0f);
    // 632.456 Hz is the geometric mean of 20 and 20000, so it falls on the middle of a logarithmic
    // axis.
    EXPECT_NEAR (view.frequencyToX (632.456f, plot), 16.0f + 492.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (view.frequencyToX (5.0f, plot), 16.0f);
    EXPECT_FLOAT_EQ (view.frequencyToX (50000.0f, plot), 1000.0f);

    EXPECT_FLOAT_EQ (view.xToFrequency (16.0f, plot), 20.0f);
    EXPECT_NEAR (view.xToFrequency (508.0f, plot), 632.456f, 0.01f);
    EXPECT_NEAR (view.xToFrequency (2000.0f, plot), 20000.0f, 0.01f);
    EXPECT_FLOAT_EQ (view.xToFrequency (-50.0f, plot), 20.0f);

    // The allowed error grows with the frequency, because an equal rounding error in x is an equal
    // ratio in Hz.
    for (auto hz : { 24.0f, 100.0f, 1234.5f, 19000.0f })
        EXPECT_NEAR (view.xToFrequency (view.frequencyToX (hz, plot), plot), hz, hz * 1.0e-4f);
}

TEST (SpectrumAnalyzerView, SmallSizesGiveAnEmptyPlotAtTheMargins)
{
    SpectrumAnalyzerComponent view;
    view.setSize (30, 70);
    const auto plot = view.plotArea();

    // 30 - 32 and 70 - 72 are negative and must be held to 0. Both conversions then return their
    // lower end instead of dividing by the zero width.
    EXPECT_EQ (plot, juce::Rectangle<float> (16.0f, 38.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ (view.frequencyToX (1000.0f, plot), 16.0f);
    EXPECT_FLOAT_EQ (view.xToFrequency (100.0f, plot), 20.0f);
}

struct ControlBounds
{
    int width;
    juce::Rectangle<int> plus, minus, autoGate, autoToggle;
};

// The gaps are 2, 4 and 4 pixels from right to left, and the sizes are fixed. At width 524 the row
// ends at 510; at width 10 it ends at 10 and runs off the left side instead of shrinking.
TEST (SpectrumAnalyzerView, ControlsSitInOneRowAtTheTopRight)
{
    for (const auto& c : { ControlBounds { 524, { 486, 8, 24, 18 }, { 460, 8, 24, 18 }, { 382, 8, 74, 18 }, { 322, 8, 56, 18 } },
                           ControlBounds { 10, { -14, 8, 24, 18 }, { -40, 8, 24, 18 }, { -118, 8, 74, 18 }, { -178, 8, 56, 18 } } })
    {
        SpectrumAnalyzerComponent view;
        view.setSize (c.width, 128);

        EXPECT_EQ (view.plusButton.getBounds(), c.plus) << c.width;
        EXPECT_EQ (view.minusButton.getBounds(), c.minus) << c.width;
        EXPECT_EQ (view.autoGateButton.getBounds(), c.autoGate) << c.width;
        EXPECT_EQ (view.autoToggle.getBounds(), c.autoToggle) << c.width;
    }
}

TEST (SpectrumAnalyzerView, ControlsCarryTheirTextsColoursAndTooltips)
{
    SpectrumAnalyzerComponent view;

    EXPECT_EQ (view.plusButton.getButtonText(), "+");
    EXPECT_EQ (view.minusButton.getButtonText(), "-");
    EXPECT_EQ (view.autoGateButton.getButtonText(), "Auto Gate");
    EXPECT_EQ (view.autoToggle.getButtonText(), "auto");
    EXPECT_TRUE (view.plusButton.isVisible() && view.autoToggle.isVisible());
    EXPECT_EQ (view.autoGateButton.findColour (juce::TextButton::textColourOffId), juce::Colour (BrandColours::green));
    EXPECT_EQ (view.minusButton.findColour (juce::TextButton::buttonColourId), juce::Colour (BrandColours::panel));
    EXPECT_EQ (view.autoToggle.findColour (juce::ToggleButton::tickColourId), juce::Colour (BrandColours::green));
    // Only the start or the end of a tooltip is compared, so the rest of its wording can change
    // freely.
    EXPECT_TRUE (view.autoGateButton.getTooltip().startsWith ("Sets every band's gate from the last few seconds"));
    EXPECT_TRUE (view.autoToggle.getTooltip().endsWith ("until the next pass overwrites them."));
    EXPECT_TRUE (view.plusButton.getTooltip().isEmpty());
}

} // namespace
} // namespace korvalin
