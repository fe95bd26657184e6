/*
 * Drives the view's mouse handlers, buttons and auto gate directly and records what it reports
 * through onBandsChanged and onGateChanged. Hit tests decide what a press takes hold of, drags
 * then move that gate or divider within its limits, and the release ends the drag. The band count
 * buttons replace the whole layout, while auto gate computes gates from the history that pushed
 * frames have filled. Most cases compare the view's own state with the reports, since both have to
 * change together.
 */
#include "records/BandConfig.h"
#include "support/ComponentMouse.h"
#include "support/MessageLoop.h"
#include "support/SpectrumAnalyzerTestAccess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvalin
{
namespace
{

using Access = SpectrumAnalyzerTestAccess;

/** A view whose plot is x 16..1000 and y 38..438, with every report recorded. */
class SpectrumInteraction : public ::testing::Test
{
protected:
    struct GateReport
    {
        int band;
        float gate;
    };

    // The size is what gives the plot described above, and the heights and fixed points used below
    // depend on it. GoogleTest builds a new fixture for each test, so both report lists start
    // empty.
    SpectrumInteraction()
    {
        view.setSize (1016, 472);
        view.onBandsChanged = [this] (const BandConfig& layout) { bandReports.push_back (layout); };
        view.onGateChanged = [this] (int band, float gate) { gateReports.push_back ({ band, gate }); };
    }

    juce::Rectangle<float> plot() const { return view.plotArea(); }
    float xOf (float hz) const { return view.frequencyToX (hz, plot()); }
    // The numbers are the plot's bottom edge and height for the size set in the constructor: gate
    // 0.5 lies at y 238. A test that resizes the view can't use this.
    float gateY (float gate) const { return 438.0f - 400.0f * gate; }
    // The middle is taken in pixels, which on the logarithmic axis is the geometric mean: the
    // centre of band 3, 500 to 2000 Hz, is 1000 Hz.
    float bandCentre (int band) const
    {
        const auto& b = Access::bands (view).bands[band];
        return (xOf (b.loHz) + xOf (b.hiHz)) / 2.0f;
    }

    // Setting gates this way produces no gate report, so tests can prepare a state and still count
    // the reports exactly.
    void setAllGates (float gate)
    {
        float gates[maxBands];
        std::fill (std::begin (gates), std::end (gates), gate);
        view.setGates (gates);
    }

    void press (float x, float y) { view.mouseDown (test::makeMouseEvent (view, { x, y })); }
    void dragTo (float x, float y) { view.mouseDrag (test::makeMouseEvent (view, { x, y })); }
    void release() { view.mouseUp (test::makeMouseEvent (view, { 0.0f, 0.0f })); }
    void moveTo (float x, float y) { view.mouseMove (test::makeMouseEvent (view, { x, y })); }

    // Pushes the same frame count times, which adds count history entries. The number of levels
    // becomes the frame's band count, and bands beyond it record 0.
    void pushLevels (int count, std::vector<float> levels)
    {
        auto frame = initAnalysisFrame();
        frame.bandCount = static_cast<int> (levels.size());

        for (size_t k = 0; k < levels.size(); ++k)
            frame.bands[k].level = levels[k];

        for (int i = 0; i < count; ++i)
            view.pushFrame (frame);
    }

    SpectrumAnalyzerComponent view;
    std::vector<BandConfig> bandReports;
    std::vector<GateReport> gateReports;
};

// An expected value of -1 means that nothing is hit. The divider cases use dy as the y position
// itself, with a reference y of 0.
struct HitCase
{
    const char* name;
    float dx;      // offset from the reference x
    float dy;      // offset from the reference y
    int expected;
};

TEST_F (SpectrumInteraction, GateIsGrabbedWithinSixPixelsAndInsideTheBandsInset)
{
    setAllGates (0.5f);
    const auto left = xOf (250.0f);   // band 2 runs from 250 to 500 Hz
    const auto right = xOf (500.0f);
    const auto y = gateY (0.5f);

    // The vertical reach is below 6 pixels, so 5.9 hits and 6.0 misses. Sideways the line can be
    // grabbed from 4 pixels inside the band's edges, which leaves room at the edges for the
    // dividers.
    for (const auto& c : { HitCase { "centre", (right - left) / 2.0f, 0.0f, 2 },
                           HitCase { "justAbove", (right - left) / 2.0f, -5.9f, 2 },
                           HitCase { "sixBelow", (right - left) / 2.0f, 6.0f, -1 },
                           HitCase { "fourFromLeftEdge", 4.0f, 0.0f, 2 },
                           HitCase { "threeFromLeftEdge", 3.0f, 0.0f, -1 },
                           HitCase { "fourFromRightEdge", right - left - 4.0f, 0.0f, 2 },
                           HitCase { "threeFromRightEdge", right - left - 3.0f, 0.0f, -1 } })
        EXPECT_EQ (view.gateHitTest ({ left + c.dx, y + c.dy }, plot()), c.expected) << c.name;
}

TEST_F (SpectrumInteraction, GateZoneIsThePlotWidenedTenPixelsVertically)
{
    setAllGates (0.0f);   // every gate line lies on the plot's bottom edge, y 438
    const auto x = bandCentre (0);

    // 443 lies 5 pixels below the plot, inside the widened zone and within reach of the line.
    // Sideways nothing is added, so 15.9 misses on the left and 1000 on the right.
    EXPECT_EQ (view.gateHitTest ({ x, 443.0f }, plot()), 0);
    EXPECT_EQ (view.gateHitTest ({ 15.9f, 438.0f }, plot()), -1);
    EXPECT_EQ (view.gateHitTest ({ 1000.0f, 438.0f }, plot()), -1);

    auto oneBand = makeDefaultBandConfig();
    // A layout without bands must give no hit even where a gate line was a moment ago.
    oneBand.count = 0;
    view.setBandConfig (oneBand);
    EXPECT_EQ (view.gateHitTest ({ x, 438.0f }, plot()), -1);
}

TEST_F (SpectrumInteraction, DividerIsGrabbedWithinSevenPixelsInsideItsZone)
{
    const auto x = xOf (250.0f);   // divider 1, between Bass and Low-Mid

    // The reach is below 7 pixels on either side. The zone extends the plot by 12 pixels up and
    // down, from y 26 up to but not including 450.
    for (const auto& c : { HitCase { "onIt", 0.0f, 200.0f, 1 },
                           HitCase { "sixRight", 6.9f, 200.0f, 1 },
                           HitCase { "sevenLeft", -7.0f, 200.0f, -1 },
                           HitCase { "zoneTop", 0.0f, 26.0f, 1 },
                           HitCase { "aboveZone", 0.0f, 25.9f, -1 },
                           HitCase { "zoneBottom", 0.0f, 449.9f, 1 },
                           HitCase { "belowZone", 0.0f, 450.0f, -1 } })
        EXPECT_EQ (view.dividerHitTest ({ x + c.dx, c.dy }, plot()), c.expected) << c.name;

    // The upper edge of the last band is no divider.
    EXPECT_EQ (view.dividerHitTest ({ 999.0f, 200.0f }, plot()), -1);

    // One band has no inner edge, so the place of the former first divider must give no hit.
    auto oneBand = makeDefaultBandConfig();
    oneBand.count = 1;
    view.setBandConfig (oneBand);
    EXPECT_EQ (view.dividerHitTest ({ xOf (60.0f), 200.0f }, plot()), -1);
}

TEST_F (SpectrumInteraction, GateWinsOverADividerUnderTheSamePoint)
{
    setAllGates (0.5f);
    // 5 pixels right of the edge is within the divider's 7 pixels and past the gate's inset of 4,
    // so both hit tests match here.
    const juce::Point<float> p (xOf (250.0f) + 5.0f, gateY (0.5f));
    ASSERT_EQ (view.dividerHitTest (p, plot()), 1);

    moveTo (p.x, p.y);
    EXPECT_EQ (Access::hoverGate (view), 2);
    EXPECT_EQ (Access::hoverDivider (view), -1);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    press (p.x, p.y);
    EXPECT_EQ (Access::dragGate (view), 2);
    EXPECT_EQ (Access::dragDivider (view), -1);
}

TEST_F (SpectrumInteraction, HoverFollowsTheMouseAndClearsWhenItLeavesUnlessDragging)
{
    // The gates are at 0, so their lines lie at y 438, far from this point, and only the divider
    // at 2000 Hz is in reach.
    moveTo (xOf (2000.0f), 200.0f);
    EXPECT_EQ (Access::hoverDivider (view), 3);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

    moveTo (xOf (1000.0f), 200.0f);
    EXPECT_EQ (Access::hoverDivider (view), -1);
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    moveTo (xOf (2000.0f), 200.0f);
    press (xOf (2000.0f), 200.0f);
    // During a drag the mouse may leave the view; the hover has to stay, so that the divider being
    // dragged remains marked.
    view.mouseExit (test::makeMouseEvent (view, { -5.0f, 200.0f }));
    EXPECT_EQ (Access::hoverDivider (view), 3);

    release();
    EXPECT_EQ (Access::dragDivider (view), -1);
    view.mouseExit (test::makeMouseEvent (view, { -5.0f, 200.0f }));
    EXPECT_EQ (Access::hoverDivider (view), -1);
    // Pressing and releasing without a drag in between must report no layout.
    EXPECT_TRUE (bandReports.empty());
}

// A dragToHz of 0 or less stands for a position left of the view and 1.0e6 or more for one right
// of it; other values are converted to x.
struct DividerDragCase
{
    const char* name;
    int divider;
    float dragToHz;
    float expectedHz;
};

void PrintTo (const DividerDragCase& c, std::ostream* os)
{
    *os << c.name;
}

class DividerDrag : public SpectrumInteraction, public ::testing::WithParamInterface<DividerDragCase>
{
};

TEST_P (DividerDrag, EdgeStopsAtItsLimits)
{
    const auto& c = GetParam();
    const auto start = Access::bands (view).bands[c.divider].hiHz;

    press (xOf (start), 200.0f);
    ASSERT_EQ (Access::dragDivider (view), c.divider);

    // Far left and far right are positions off the plot, as when the mouse leaves the view while dragging.
    const auto x = c.dragToHz <= 0.0f ? -200.0f : c.dragToHz >= 1.0e6f ? 1300.0f : xOf (c.dragToHz);
    dragTo (x, 250.0f);

    const auto& bands = Access::bands (view).bands;
    EXPECT_NEAR (bands[c.divider].hiHz, c.expectedHz, c.expectedHz * 2.0e-4f);
    // Neighbouring bands share an edge, so both copies must be exactly equal; a difference would
    // leave a gap or an overlap.
    EXPECT_EQ (bands[c.divider + 1].loHz, bands[c.divider].hiHz);

    ASSERT_EQ (bandReports.size(), 1u);
    EXPECT_EQ (bandReports[0].bands[c.divider].hiHz, bands[c.divider].hiHz);
    EXPECT_EQ (bandReports[0].count, 6);
    EXPECT_TRUE (gateReports.empty());
}

// A divider keeps a factor of 1.06 from its neighbours. Divider 2 starts at 500 Hz between 250 and
// 2000: dragged to 1900 it stops at 2000 / 1.06, about 1886.8, and dragged to 200 it stops at 265.
// The outermost dividers stop at 24 and 19000 Hz.
INSTANTIATE_TEST_SUITE_P (
    SixBands, DividerDrag,
    ::testing::Values (DividerDragCase { "FirstFarLeftStopsAt24Hz", 0, 0.0f, 24.0f },
                       DividerDragCase { "LastFarRightStopsAt19kHz", 4, 1.0e7f, 19000.0f },
                       DividerDragCase { "TowardTheNextStopsBelowIt", 2, 1900.0f, 2000.0f / 1.06f },
                       DividerDragCase { "TowardThePreviousStopsAboveIt", 2, 200.0f, 250.0f * 1.06f },
                       DividerDragCase { "FreeMoveInBetween", 2, 1000.0f, 1000.0f },
                       DividerDragCase { "LastFarLeftStopsAboveTheOneBelow", 4, 0.0f, 2000.0f * 1.06f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (SpectrumInteraction, CrossedDividerLimitsGiveTheLowerOnlyBelowIt)
{
    auto layout = makeDefaultBandConfig();
    layout.count = 4;
    // The lower limit is 100 * 1.06 = 106 and the upper 112 / 1.06 = 105.66, so the limits cross.
    // The neighbours are still about 8 pixels away, beyond the grab distance, so the press takes
    // divider 1 and no other.
    const float edges[] { 20.0f, 100.0f, 106.0f, 112.0f, 20000.0f };

    for (int i = 0; i < 4; ++i)
    {
        layout.bands[i].loHz = edges[i];
        layout.bands[i].hiHz = edges[i + 1];
    }

    view.setBandConfig (layout);

    // Divider 1 may go no lower than 106 Hz and no higher than 105.66 Hz.
    for (const auto& [wantedHz, expectedHz] : { std::pair { 50.0f, 106.0f }, std::pair { 105.0f, 106.0f },
                                                std::pair { 200.0f, 112.0f / 1.06f } })
    {
        // Each pass needs the layout anew, because the drag before it may have moved the edge away
        // from 106 Hz.
        view.setBandConfig (layout);
        press (xOf (106.0f), 200.0f);
        ASSERT_EQ (Access::dragDivider (view), 1);
        dragTo (xOf (wantedHz), 200.0f);
        release();
        EXPECT_NEAR (Access::bands (view).bands[1].hiHz, expectedHz, 1.0e-3f) << wantedHz;
    }
}

TEST_F (SpectrumInteraction, GateDragIsReportedOnEveryStepAndHeldToItsRange)
{
    setAllGates (0.2f);
    const auto x = bandCentre (4);
    press (x, gateY (0.2f));
    ASSERT_EQ (Access::dragGate (view), 4);

    // Each drag step reports once. At y 0 the height would be 438 / 400 = 1.095, which is held to
    // the highest gate, 0.95; below the plot it is held to 0.
    dragTo (x, gateY (0.42f));
    dragTo (x, 500.0f);   // below the plot
    dragTo (x, 0.0f);     // above the plot
    release();

    ASSERT_EQ (gateReports.size(), 3u);
    EXPECT_EQ (gateReports[0].band, 4);
    EXPECT_NEAR (gateReports[0].gate, 0.42f, 1.0e-5f);
    EXPECT_EQ (gateReports[1].gate, 0.0f);
    EXPECT_EQ (gateReports[2].gate, 0.95f);
    EXPECT_EQ (Access::gate (view, 4), 0.95f);
    EXPECT_TRUE (bandReports.empty());

    dragTo (x, gateY (0.5f));
    EXPECT_EQ (gateReports.size(), 3u) << "a drag after the release does nothing";
}

TEST_F (SpectrumInteraction, PressAwayFromEverythingStartsNoDrag)
{
    setAllGates (0.5f);
    // The gate line lies at y 238, 62 pixels above this point, and the nearest dividers are at 500
    // and 2000 Hz.
    press (bandCentre (3), 300.0f);
    EXPECT_EQ (Access::dragGate (view), -1);
    EXPECT_EQ (Access::dragDivider (view), -1);

    // What is dragged is decided at the press, so passing over a gate line or a divider later must
    // not pick it up.
    dragTo (bandCentre (3), 100.0f);
    dragTo (xOf (60.0f), 200.0f);
    EXPECT_TRUE (gateReports.empty());
    EXPECT_TRUE (bandReports.empty());
    EXPECT_EQ (Access::bands (view).bands[0].hiHz, 60.0f);
}

TEST_F (SpectrumInteraction, DividerDragOfALayoutReplacedUnderItChangesNothing)
{
    press (xOf (2000.0f), 200.0f);
    ASSERT_EQ (Access::dragDivider (view), 3);

    auto smaller = makeDefaultBandConfig();
    // Three bands have only dividers 0 and 1, so the divider being dragged no longer exists.
    // Moving it would write to entries above the count, and entry 3 is checked to have kept its
    // edge.
    smaller.count = 3;
    view.setBandConfig (smaller);
    dragTo (xOf (3000.0f), 200.0f);

    EXPECT_TRUE (bandReports.empty());
    EXPECT_EQ (Access::bands (view).bands[3].hiHz, 2000.0f);
}

// expectedEdges holds one value more than expectedCount, since neighbouring bands share an edge.
// Both lists stay empty where the count is at its limit, because the test returns before it reads
// them.
struct BandCountCase
{
    const char* name;
    int startCount;
    bool plus;
    int expectedCount;
    std::vector<float> expectedEdges;
    std::vector<const char*> expectedNames;
};

void PrintTo (const BandCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class BandCountButtons : public SpectrumInteraction, public ::testing::WithParamInterface<BandCountCase>
{
};

TEST_P (BandCountButtons, SplitTheAxisEvenlyWithTheirNames)
{
    const auto& c = GetParam();
    auto start = makeDefaultBandConfig();
    start.count = c.startCount;
    view.setBandConfig (start);

    test::click (c.plus ? view.plusButton : view.minusButton, 30);

    const auto& layout = Access::bands (view);

    // At a limit the button must leave the layout untouched to the byte and send no report.
    if (c.expectedCount == c.startCount)
    {
        EXPECT_TRUE (bandReports.empty());
        EXPECT_EQ (std::memcmp (&layout, &start, sizeof (BandConfig)), 0);
        return;
    }

    ASSERT_EQ (bandReports.size(), 1u);
    // The report must carry the complete new layout, including the entries above the count.
    EXPECT_EQ (std::memcmp (&bandReports[0], &layout, sizeof (BandConfig)), 0);
    ASSERT_EQ (layout.count, c.expectedCount);

    for (int i = 0; i < c.expectedCount; ++i)
    {
        EXPECT_NEAR (layout.bands[i].loHz, c.expectedEdges[static_cast<size_t> (i)], c.expectedEdges[static_cast<size_t> (i)] * 1.0e-5f);
        EXPECT_NEAR (layout.bands[i].hiHz, c.expectedEdges[static_cast<size_t> (i) + 1], c.expectedEdges[static_cast<size_t> (i) + 1] * 1.0e-5f);
        EXPECT_STREQ (layout.bands[i].name, c.expectedNames[static_cast<size_t> (i)]);
    }

    // Entries above the count keep the default layout's values.
    const auto defaults = makeDefaultBandConfig();

    for (int i = c.expectedCount; i < maxBands; ++i)
        EXPECT_EQ (std::memcmp (&layout.bands[i], &defaults.bands[i], sizeof (BandRange)), 0) << i;
}

// Edge i of n lies at 20 * 1000^(i / n): with two bands the middle edge is 632.456, with seven the
// first is 53.654. Six bands get the default names back, while two and seven are numbered from B1.
INSTANTIATE_TEST_SUITE_P (
    Counts, BandCountButtons,
    ::testing::Values (
        BandCountCase { "MinusFromThreeGivesTwo", 3, false, 2, { 20.0f, 632.456f, 20000.0f }, { "B1", "B2" } },
        BandCountCase { "PlusFromFiveGivesTheSixDefaultNames", 5, true, 6,
                        { 20.0f, 63.2456f, 200.0f, 632.456f, 2000.0f, 6324.56f, 20000.0f },
                        { getDefaultBandName (0), getDefaultBandName (1), getDefaultBandName (2), getDefaultBandName (3),
                          getDefaultBandName (4), getDefaultBandName (5) } },
        BandCountCase { "PlusFromSixGivesSeven", 6, true, 7,
                        { 20.0f, 53.654f, 143.937f, 386.14f, 1035.895f, 2778.991f, 7455.187f, 20000.0f },
                        { "B1", "B2", "B3", "B4", "B5", "B6", "B7" } },
        BandCountCase { "PlusAtTwelveDoesNothing", 12, true, 12, {}, {} },
        BandCountCase { "MinusAtTwoDoesNothing", 2, false, 2, {}, {} }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (SpectrumInteraction, AutoGateWaitsForSixtyRefreshes)
{
    // 59 entries are one too few, so the click must change no gate and report none. The single
    // frame after it makes the difference.
    pushLevels (59, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    test::click (view.autoGateButton, 30);
    EXPECT_TRUE (gateReports.empty());
    EXPECT_EQ (Access::gate (view, 0), 0.0f);

    pushLevels (1, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    test::click (view.autoGateButton, 30);
    ASSERT_EQ (gateReports.size(), 6u);
    // For a steady level both percentiles are 0.5, so the gate is 0.85 * 0.5 = 0.425.
    EXPECT_FLOAT_EQ (Access::gate (view, 0), 0.425f);
}

TEST_F (SpectrumInteraction, AutoGatePlacesEachBandsGateFromItsOwnHistory)
{
    // Band 0 steady, band 1 quiet, band 2 mostly low with hits, band 3 silent beyond the frames' band count.
    pushLevels (384, { 0.5f, 0.03f, 0.2f });
    // 384 and 128 frames fill the history of 512 exactly. For band 2 sorted entry 383 is the last
    // 0.2, so its 75th percentile of 0.2 wins over 0.85 * 1.0.
    pushLevels (128, { 0.5f, 0.03f, 1.0f });

    auto layout = makeDefaultBandConfig();
    layout.count = 4;
    // The layout grows to four bands after the frames are pushed, so the history has to survive a
    // change of layout.
    view.setBandConfig (layout);
    // Starting from 0.7 shows that the zeros expected for bands 1 and 3 are written by the pass
    // and not left from the start.
    setAllGates (0.7f);

    view.autoGate();

    const float expected[] { 0.425f, 0.0f, 0.2f, 0.0f };
    ASSERT_EQ (gateReports.size(), 4u);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (gateReports[static_cast<size_t> (i)].band, i);
        EXPECT_FLOAT_EQ (gateReports[static_cast<size_t> (i)].gate, expected[i]) << i;
        EXPECT_FLOAT_EQ (Access::gate (view, i), expected[i]) << i;
    }

    EXPECT_FLOAT_EQ (Access::gate (view, 4), 0.7f) << "bands beyond the layout keep their gates";
}

TEST_F (SpectrumInteraction, AutoGateForgetsLevelsOlderThanTheHistory)
{
    pushLevels (512, { 1.0f });
    // These frames overwrite all 512 older entries. If enough levels of 1.0 stayed behind, the
    // 98th percentile would raise the gate above 0.425.
    pushLevels (512, { 0.5f });
    view.autoGate();
    EXPECT_FLOAT_EQ (Access::gate (view, 0), 0.425f);

    // Reported for every band also when the value is unchanged.
    view.autoGate();
    // Two passes over the six bands of the default layout make 12 reports.
    EXPECT_EQ (gateReports.size(), 12u);
}

TEST_F (SpectrumInteraction, AutoToggleRunsTheTimerEveryThreeSecondsWhileOn)
{
    // The synchronous notification runs the toggle's handler before the call returns, so no
    // message loop is needed before the timer is checked.
    view.autoToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (Access::timerRunning (view));
    EXPECT_EQ (Access::timerInterval (view), 3000);

    view.autoToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (Access::timerRunning (view));

}

TEST_F (SpectrumInteraction, AutoToggleBoundToAParameterFollowsItFromTheStart)
{
    juce::AudioParameterBool autoGateOn { juce::ParameterID { "optAutoGate", 1 }, "Auto Gate", true };
    // The attachment sends the parameter's value to the toggle when it is built, which starts the
    // timer without a click. It is declared after the parameter so that it is destroyed first.
    juce::ButtonParameterAttachment attachment (autoGateOn, view.autoToggle);

    EXPECT_TRUE (view.autoToggle.getToggleState());
    EXPECT_TRUE (Access::timerRunning (view));

    autoGateOn.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (Access::timerRunning (view));

    autoGateOn.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (Access::timerRunning (view));
}

TEST_F (SpectrumInteraction, TimerPassIsSkippedWhileAGateIsDraggedButNotForADivider)
{
    pushLevels (100, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    setAllGates (0.1f);

    press (bandCentre (1), gateY (0.1f));
    ASSERT_EQ (Access::dragGate (view), 1);
    // Calls the timer's work directly instead of waiting three seconds. The whole pass is skipped
    // while a gate is held, for the other bands too.
    Access::tick (view);
    EXPECT_TRUE (gateReports.empty());
    release();

    press (xOf (250.0f), 100.0f);
    ASSERT_EQ (Access::dragDivider (view), 1);
    Access::tick (view);
    // Exactly six reports, one per band, also shows that pressing and releasing the gate above
    // reported nothing.
    EXPECT_EQ (gateReports.size(), 6u);
    EXPECT_FLOAT_EQ (Access::gate (view, 1), 0.425f);
}

TEST_F (SpectrumInteraction, DragsOnAPlotWithoutSizeDoNothing)
{
    view.setSize (30, 60);
    // At this size the plot shrinks to the point 16, 38, where all gate lines and dividers meet. A
    // press right on it and a drag must still report nothing, since there is no height or width to
    // convert a position with.
    press (16.0f, 38.0f);
    dragTo (16.0f, 20.0f);
    EXPECT_TRUE (gateReports.empty());
    EXPECT_TRUE (bandReports.empty());
}

} // namespace
} // namespace korvalin
