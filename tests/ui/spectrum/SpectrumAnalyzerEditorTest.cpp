/*
 * Runs the spectrum view inside a real editor on a real processor and checks both directions of
 * their link. Drags and button clicks on the view must arrive in the processor's threshold
 * parameters and band layout, and parameter changes must come back to the view through the
 * editor's refresh or the toggle. Audio is fed through the processor to give auto gate a real
 * history. The last cases check that the band count caption stays clear of the controls and that
 * text uses the embedded typefaces.
 */
#include "records/BandConfig.h"
#include "support/ComponentMouse.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"
#include "support/SignalGenerators.h"
#include "support/SpectrumAnalyzerTestAccess.h"
#include "support/TypefaceRecorder.h"
#include "ui/look/EmbeddedFonts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvalin
{
namespace
{

using ViewAccess = SpectrumAnalyzerTestAccess;

/** The spectrum view inside a real editor of a real processor: drags, buttons and the auto gate reach the
    processor's parameters and band layout the way the user's would. */
class SpectrumInEditor : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    SpectrumInEditor()
    {
        processor->prepareToPlay (44100.0, 512);
    }

    SpectrumAnalyzerComponent& view() { return access.analyzer(); }
    // getRawParameterValue returns null for an unknown ID, so the band must be one that has a
    // threshold parameter.
    float threshold (int band) { return processor->parameters.getRawParameterValue ("bandThresh" + juce::String (band))->load(); }
    // Gate 0 is the plot's bottom edge and gate 1 its top. The plot is read anew on each call, so
    // the result stays right after a resize.
    float gateY (float gate) { return view().plotArea().getBottom() - view().plotArea().getHeight() * gate; }
    float xOf (float hz) { return view().frequencyToX (hz, view().plotArea()); }

    // Takes the edges from the processor's layout, not the view's, so a press here hits the
    // intended band only while both agree.
    float bandCentre (int band)
    {
        const auto& b = processor->bandLayout.bands[band];
        return (xOf (b.loHz) + xOf (b.hiHz)) / 2.0f;
    }

    void press (float x, float y) { view().mouseDown (test::makeMouseEvent (view(), { x, y })); }
    void dragTo (float x, float y) { view().mouseDrag (test::makeMouseEvent (view(), { x, y })); }
    // The position does not matter: releasing ends the drag without setting a value from the
    // mouse.
    void release() { view().mouseUp (test::makeMouseEvent (view(), { 0.0f, 0.0f })); }
};

TEST_F (SpectrumInEditor, GateDragSetsTheBandsThresholdAndTheRefreshKeepsIt)
{
    ASSERT_GT (view().plotArea().getHeight(), 0.0f);
    refresh (1);

    // The thresholds start at 0, so the gate line to grab lies on the bottom edge of the plot.
    press (bandCentre (2), gateY (0.0f));
    ASSERT_EQ (ViewAccess::dragGate (view()), 2);
    dragTo (bandCentre (2), gateY (0.5f));
    EXPECT_NEAR (threshold (2), 0.5f, 1.0e-4f);

    // The periodic copy of the parameters back into the view leaves the dragged gate alone and keeps the others.
    refresh (16);
    EXPECT_NEAR (ViewAccess::gate (view(), 2), 0.5f, 1.0e-4f);

    // Far below the plot the gate is held to 0. Band 3 is checked too, to show that the drag
    // reached no other band.
    dragTo (bandCentre (2), 10000.0f);
    release();
    EXPECT_EQ (threshold (2), 0.0f);
    EXPECT_EQ (threshold (3), 0.0f);

    // With the drag over, a change of the parameter must reach the view within 16 refreshes.
    setParameter (*processor, "bandThresh4", 0.3f);
    refresh (16);
    EXPECT_NEAR (ViewAccess::gate (view(), 4), 0.3f, 1.0e-6f);
}

TEST_F (SpectrumInEditor, DividerDragAndBandButtonsChangeTheProcessorsLayout)
{
    press (xOf (60.0f), 100.0f);
    ASSERT_EQ (ViewAccess::dragDivider (view()), 0);
    // The first divider stops at 24 Hz however far left the mouse goes, and the two bands that
    // meet there must keep sharing one edge.
    dragTo (-100.0f, 100.0f);
    release();

    EXPECT_FLOAT_EQ (processor->bandLayout.bands[0].hiHz, 24.0f);
    EXPECT_FLOAT_EQ (processor->bandLayout.bands[1].loHz, 24.0f);

    // triggerClick posts the click as a message, so the layout changes only once the message loop
    // has run.
    view().plusButton.triggerClick();
    test::pumpMessages (30);
    EXPECT_EQ (processor->bandLayout.count, 7);
    EXPECT_STREQ (processor->bandLayout.bands[6].name, "B7");

    view().minusButton.triggerClick();
    test::pumpMessages (30);
    EXPECT_EQ (processor->bandLayout.count, 6);
    EXPECT_STREQ (processor->bandLayout.bands[0].name, getDefaultBandName (0));
    // A change of the band count splits the axis evenly again and drops the dragged 24 Hz edge: 20
    // * 1000^(1/6) = 63.2456.
    EXPECT_NEAR (processor->bandLayout.bands[0].hiHz, 63.2456f, 1.0e-3f);

    refresh (16);
    // Comparing bytes covers the names and the entries above the count as well as the edges in
    // use.
    EXPECT_EQ (std::memcmp (&ViewAccess::bands (view()), &processor->bandLayout, sizeof (BandConfig)), 0);
}

TEST_F (SpectrumInEditor, AutoGateFromPlayedMusicSetsEveryBandsThreshold)
{
    // A bass tone pulsing four analysis frames on and four off, one refresh per frame.
    const auto tone = signals::sine (44100.0, 80.0, 0.5f, 512 * 4);
    const std::vector<float> silence (512 * 4, 0.0f);

    for (int i = 0; i < 30; ++i)
    {
        const auto& chunk = i % 2 == 0 ? tone : silence;

        for (int frame = 0; frame < 4; ++frame)
        {
            feedProcessor (*processor, std::vector<float> (chunk.begin() + frame * 512, chunk.begin() + (frame + 1) * 512));
            refresh (1);
        }
    }

    // 30 chunks of 4 frames give 120 history entries, above the 60 that auto gate waits for.
    ASSERT_EQ (ViewAccess::historyCount (view()), 120);
    view().autoGateButton.triggerClick();
    test::pumpMessages (30);

    // The threshold parameters move in steps of 0.001.
    for (int band = 0; band < processor->bandLayout.count; ++band)
        EXPECT_NEAR (threshold (band), ViewAccess::gate (view(), band), 0.0005f) << band;

    EXPECT_GT (threshold (1), 0.05f) << "a band that carried music gets a gate under its peaks";
}

TEST_F (SpectrumInEditor, EditorOpenedWithAutoGateOnRepeatsThePasses)
{
    EXPECT_FALSE (ViewAccess::timerRunning (view()));

    setParameter (*processor, "optAutoGate", 1.0f);
    test::pumpMessages (30);
    EXPECT_TRUE (ViewAccess::timerRunning (view()));

    // The second editor opens with the parameter already on and no change to announce it, so its
    // toggle and timer have to pick up the state while it is being built.
    editor.reset();
    auto second = std::make_unique<KorvalinSyncEditor> (*processor);
    // view() goes through the access object of the first editor, which is gone, so the second one
    // needs its own.
    KorvalinSyncEditorTestAccess secondAccess { *second };
    EXPECT_TRUE (secondAccess.analyzer().autoToggle.getToggleState());
    EXPECT_TRUE (ViewAccess::timerRunning (secondAccess.analyzer()));
    EXPECT_EQ (ViewAccess::timerInterval (secondAccess.analyzer()), 3000);

    setParameter (*processor, "optAutoGate", 0.0f);
    test::pumpMessages (30);
    EXPECT_FALSE (ViewAccess::timerRunning (secondAccess.analyzer()));
}

TEST_F (SpectrumInEditor, BandCountCaptionStaysClearOfTheControlsAtEverySize)
{
    const juce::Component* controls[] { &view().plusButton, &view().minusButton, &view().autoGateButton,
                                        &view().autoToggle };
    // Twelve is the highest band count, so its two digits make this the text to leave room for.
    const auto widest = juce::GlyphArrangement::getStringWidth (makeFont (9.0f, Regular), "12 bands");

    for (int width = 560; width <= 1200; width += 40)
    {
        // The heights are combined with every width from 560 to 1200 in steps of 40, which makes
        // 51 editor sizes.
        for (const int height : { 440, 560, 1000 })
        {
            editor->setSize (width, height);
            const auto caption = view().bandCountCaptionArea();
            const auto size = juce::String (width) + " x " + juce::String (height);

            EXPECT_TRUE (view().getLocalBounds().contains (caption)) << size;
            EXPECT_GE (static_cast<float> (caption.getWidth()), widest) << size;
            EXPECT_LE (caption.getBottom(), static_cast<int> (view().plotArea().getY())) << size;

            for (const auto* control : controls)
                EXPECT_FALSE (caption.intersects (control->getBounds()))
                    << size << ": " << control->getName() << " at " << control->getBounds().toString();
        }
    }
}

TEST_F (SpectrumInEditor, ToggleAndTooltipsAreDrawnInTheEmbeddedFaces)
{
    juce::Image image (juce::Image::ARGB, 500, 200, true);
    // An empty recording counts as a failure; otherwise a control that drew no text at all would
    // pass.
    const auto embedded = [] (const test::TypefaceRecorder& recorder)
    {
        for (const auto& face : recorder.typefaces)
            if (face != getEmbeddedTypeface (Regular) && face != getEmbeddedTypeface (Medium)
                && face != getEmbeddedTypeface (Bold))
                return false;

        return ! recorder.typefaces.empty();
    };

    {
        test::TypefaceRecorder recorder (image);
        juce::Graphics g (recorder);
        view().autoToggle.paintEntireComponent (g, false);
        EXPECT_TRUE (embedded (recorder)) << "the auto toggle";
    }

    // The controls have different types, so they are cast to the base class that holds their
    // tooltip text.
    for (auto* control : { static_cast<juce::SettableTooltipClient*> (&view().autoToggle),
                           static_cast<juce::SettableTooltipClient*> (&view().autoGateButton),
                           static_cast<juce::SettableTooltipClient*> (&access.helpButton()) })
    {
        auto& tooltip = access.tooltipWindow();
        // A new recorder for each control keeps the faces of one tooltip from counting for the
        // next.
        test::TypefaceRecorder recorder (image);
        juce::Graphics g (recorder);
        // Drawing through the tooltip window's look and feel tests its font without having to show
        // the window and wait for a hover.
        tooltip.getLookAndFeel().drawTooltip (g, control->getTooltip(), 400, 100);
        EXPECT_TRUE (embedded (recorder)) << control->getTooltip();
    }
}

} // namespace
} // namespace korvalin
