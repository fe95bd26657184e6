/*
 * Drives the band editor panel through its real controls and checks what reaches the processor. A
 * test finds the combo box, sliders, labels and button among the panel's children, changes one of
 * them, and then reads the processor's band layout, often as text. Changes are sent synchronously,
 * so the layout can be read right after the call; only the reset click has to be delivered by
 * pumping messages. Choosing a band count rebuilds the sliders and labels, so they must be fetched
 * again afterwards, while moving a divider keeps them.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/StatePropertyIds.h"
#include "records/text/BandConfigText.h"
#include "support/ChildComponents.h"
#include "support/DefaultLayoutText.h"
#include "support/ScopedUserHome.h"
#include "ui/panels/BandEditorComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

// Gives each test a fresh processor. The panel is created by the tests themselves, because some of
// them have to set a layout before it opens.
class BandEditor : public ::testing::Test
{
protected:
    juce::ComboBox& countBox (BandEditorComponent& panel) { return *test::findChildren<juce::ComboBox> (panel).at (0); }
    // Returned in divider order: entry i is the split between band i and band i + 1. The pointers
    // are good until the next change of the band count.
    std::vector<juce::Slider*> sliders (BandEditorComponent& panel) { return test::findChildren<juce::Slider> (panel); }

    // The first label is the title; the divider labels follow in divider order.
    std::vector<juce::Label*> dividerLabels (BandEditorComponent& panel)
    {
        auto labels = test::findChildren<juce::Label> (panel);
        // Needs the title to be there, as erasing from an empty list is not allowed.
        labels.erase (labels.begin());
        return labels;
    }

    juce::TextButton& resetButton (BandEditorComponent& panel) { return *test::findChildren<juce::TextButton> (panel).at (0); }

    // Tells whether a layout was written to the saved state, which is separate from the layout the
    // processor works with.
    bool hasStoredLayout() const { return processor.parameters.state.hasProperty (StatePropertyIds::bandConfig); }
    juce::String layoutText() const { return bandConfigToString (processor.bandLayout); }

    // The item id is the band count itself. Choosing the count that is already selected sends no
    // change, so a test that needs one has to go through another count.
    void chooseCount (BandEditorComponent& panel, int count) { countBox (panel).setSelectedId (count, juce::sendNotificationSync); }

    // Declared before the processor, so the user home is in place when the processor is
    // constructed and remains until it is destroyed.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
};

TEST_F (BandEditor, OpensOnTheProcessorsLayoutWithoutWritingIt)
{
    BandEditorComponent panel (processor);

    EXPECT_EQ (panel.getWidth(), 380);
    EXPECT_EQ (panel.getHeight(), 524);
    EXPECT_EQ (countBox (panel).getSelectedId(), 6);
    EXPECT_EQ (countBox (panel).getNumItems(), 11);
    EXPECT_EQ (countBox (panel).getItemText (0), "2");
    EXPECT_EQ (countBox (panel).getItemText (10), "12");
    EXPECT_EQ (test::findChildren<juce::Label> (panel).at (0)->getText(), "BANDS");
    EXPECT_EQ (resetButton (panel).getButtonText(), "Reset to 6-band");

    const double expectedSplits[] { 60.0, 250.0, 500.0, 2000.0, 6000.0 };
    const char* expectedLabels[] { "B1 | B2", "B2 | B3", "B3 | B4", "B4 | B5", "B5 | B6" };
    const auto dividers = sliders (panel);
    const auto labels = dividerLabels (panel);
    // The counts must match first, because the loop below indexes both lists by the number of
    // dividers.
    ASSERT_EQ (dividers.size(), 5u);
    ASSERT_EQ (labels.size(), 5u);

    for (size_t i = 0; i < dividers.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (dividers[i]->getValue(), expectedSplits[i]);
        EXPECT_EQ (labels[i]->getText(), expectedLabels[i]);
        EXPECT_DOUBLE_EQ (dividers[i]->getMinimum(), 20.0);
        EXPECT_DOUBLE_EQ (dividers[i]->getMaximum(), 20000.0);
        EXPECT_TRUE (dividers[i]->isTextBoxEditable());
    }

    EXPECT_EQ (dividers[0]->getTextFromValue (60.0), "60 Hz");
    // 1000 Hz sits in the middle of the slider's travel. A pure log scale from 20 to 20000 would
    // have about 632 Hz there, so the slider's skew is not the scale used for even splits.
    EXPECT_NEAR (dividers[0]->valueToProportionOfLength (1000.0), 0.5, 1.0e-9);

    // Opening the panel is not an edit: the saved state stays without a layout until the user
    // changes something.
    EXPECT_FALSE (hasStoredLayout());
    EXPECT_EQ (layoutText(), bandConfigToString (makeDefaultBandConfig()));
}

TEST_F (BandEditor, EveryBandCountSplitsTheRangeEvenlyOnALogScale)
{
    BandEditorComponent panel (processor);

    // One panel goes through all counts in turn, so each step also checks that the controls of the
    // step before were replaced.
    for (int count = 2; count <= 12; ++count)
    {
        SCOPED_TRACE (count);
        chooseCount (panel, count);

        const auto dividers = sliders (panel);
        const auto labels = dividerLabels (panel);
        ASSERT_EQ (static_cast<int> (dividers.size()), count - 1);
        ASSERT_EQ (static_cast<int> (labels.size()), count - 1);

        const auto& layout = processor.bandLayout;
        ASSERT_EQ (layout.count, count);
        EXPECT_FLOAT_EQ (layout.bands[0].loHz, 20.0f);
        EXPECT_FLOAT_EQ (layout.bands[count - 1].hiHz, 20000.0f);

        for (int i = 0; i < count - 1; ++i)
        {
            // The range spans a factor of 1000, and split i takes the (i + 1) / count part of it.
            // With three bands the first is 20 * 1000^(1/3) = 200 Hz and the second 2000 Hz.
            const auto split = 20.0 * std::pow (1000.0, (i + 1) / static_cast<double> (count));
            // The slider shows whole hertz, but the layout keeps the exact split. With twelve
            // bands, the first divider reads 36 while the band edge is about 35.57.
            EXPECT_DOUBLE_EQ (dividers[static_cast<size_t> (i)]->getValue(), std::round (split));
            EXPECT_EQ (labels[static_cast<size_t> (i)]->getText(), "B" + juce::String (i + 1) + " | B" + juce::String (i + 2));
            EXPECT_FLOAT_EQ (layout.bands[i].hiHz, static_cast<float> (split));
            EXPECT_FLOAT_EQ (layout.bands[i + 1].loHz, static_cast<float> (split));
        }

        for (int i = 0; i < count; ++i)
        {
            // Only six bands have names of their own; any other count is numbered from B1.
            const juce::String expectedName = count == 6 ? getDefaultBandName (i) : "B" + juce::String (i + 1);
            EXPECT_EQ (juce::String::fromUTF8 (layout.bands[i].name), expectedName);
        }
    }
}

TEST_F (BandEditor, CountChoicesGiveTheStatedEdges)
{
    BandEditorComponent panel (processor);

    chooseCount (panel, 3);
    EXPECT_EQ (layoutText(), "3;20,200,B1;200,2000,B2;2000,20000,B3");
    // The saved text must follow the working layout at once, or a stored session would bring back
    // older bands.
    EXPECT_EQ (processor.parameters.state.getProperty (StatePropertyIds::bandConfig).toString(), layoutText());

    chooseCount (panel, 12);
    EXPECT_NEAR (processor.bandLayout.bands[0].hiHz, 35.57f, 0.01f);
    EXPECT_STREQ (processor.bandLayout.bands[11].name, "B12");

    chooseCount (panel, 6);
    // Going back to six by count gives even log splits under the default names, not the default
    // edges. Those return only with the reset button.
    EXPECT_EQ (layoutText(), test::getDefaultNamedLayoutText ({ "20", "63.2456", "200", "632.456", "2000", "6324.56", "20000" }));
}

// One move: which divider, the value asked for and the value it must end up with.
struct DividerMove
{
    int divider;
    double value;
    double expected;
};

TEST_F (BandEditor, DividerMovesStayBetweenTheirNeighbours)
{
    // A divider stops 1 Hz short of its neighbours, or of the range ends. The default splits are
    // 60, 250, 500, 2000 and 6000, so divider 0 stops at 249 and divider 2 at 251.
    const DividerMove moves[] {
        { 0, 400.0, 249.0 },     // past the next split
        { 0, 20.0, 21.0 },       // fully left
        { 0, 45.0, 45.0 },
        { 2, 100.0, 251.0 },     // below the previous split
        { 2, 1500.0, 1500.0 },
        { 1, 500.0, 499.0 },
        { 4, 20000.0, 19999.0 }, // last divider fully right
        { 4, 1000.0, 2001.0 },
    };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (juce::String (move.divider) + " to " + juce::String (move.value));
        // Each move starts from the default layout, set before the panel opens, so the moves
        // cannot influence each other.
        processor.setBandConfig (makeDefaultBandConfig());
        BandEditorComponent panel (processor);
        const auto dividers = sliders (panel);

        dividers[static_cast<size_t> (move.divider)]->setValue (move.value, juce::sendNotificationSync);

        EXPECT_DOUBLE_EQ (dividers[static_cast<size_t> (move.divider)]->getValue(), move.expected);
        // Compares the slider pointers. A rebuild during a move would delete the slider that is
        // being dragged.
        EXPECT_EQ (sliders (panel), dividers) << "a divider move must not rebuild the sliders";

        auto expected = makeDefaultBandConfig();
        // A split is stored twice, as the upper edge of one band and the lower edge of the next,
        // and both must move together or a gap would open.
        expected.bands[move.divider].hiHz = static_cast<float> (move.expected);
        expected.bands[move.divider + 1].loHz = static_cast<float> (move.expected);
        EXPECT_EQ (layoutText(), bandConfigToString (expected));
    }
}

TEST_F (BandEditor, CrossedBoundsGiveTheLowerBoundOnlyBelowIt)
{
    BandConfig cramped;
    cramped.count = 4;
    // The splits around the middle divider are 100 and 101. With 1 Hz kept on each side its lower
    // bound is 101 and its upper bound 100, so the bounds are crossed and no value satisfies both.
    const float edges[] { 20.0f, 100.0f, 100.5f, 101.0f, 20000.0f };

    for (int i = 0; i < 4; ++i)
    {
        cramped.bands[i].loHz = edges[i];
        cramped.bands[i].hiHz = edges[i + 1];
    }

    processor.setBandConfig (cramped);
    BandEditorComponent panel (processor);
    auto* middle = sliders (panel).at (1);

    // 50 is below the lower bound, so that bound wins and gives 101.
    middle->setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.bandLayout.bands[1].hiHz, 101.0f);

    // 5000 is not below the lower bound, so the upper bound applies and gives 100, although that
    // is less than the lower one.
    middle->setValue (5000.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.bandLayout.bands[1].hiHz, 100.0f);
}

TEST_F (BandEditor, MovingADividerKeepsTheOtherSplitsUnrounded)
{
    BandEditorComponent panel (processor);
    // Six is already selected when the panel opens, so choosing it directly would change nothing.
    // The detour over five forces the even splits, which are not whole numbers.
    chooseCount (panel, 5);
    chooseCount (panel, 6);

    sliders (panel).at (1)->setValue (300.0, juce::sendNotificationSync);

    // About 63.2456 Hz. The slider shows 63, and writing that back while another divider moves
    // would slowly shift the bands.
    const auto firstSplit = static_cast<float> (20.0 * std::pow (1000.0, 1.0 / 6.0));
    EXPECT_FLOAT_EQ (processor.bandLayout.bands[0].hiHz, firstSplit);
    EXPECT_FLOAT_EQ (processor.bandLayout.bands[1].loHz, firstSplit);
    EXPECT_FLOAT_EQ (processor.bandLayout.bands[1].hiHz, 300.0f);
    EXPECT_DOUBLE_EQ (sliders (panel).at (0)->getValue(), 63.0);
}

TEST_F (BandEditor, SingleBandLayoutShowsTwoBandsAndWritesNothingUntilChanged)
{
    auto single = makeDefaultBandConfig();
    // Only the count changes, so the first band still ends at 60 Hz, which is where the single
    // divider appears.
    single.count = 1;
    processor.setBandConfig (single);
    const auto before = layoutText();

    BandEditorComponent panel (processor);

    EXPECT_EQ (countBox (panel).getSelectedId(), 2);
    ASSERT_EQ (sliders (panel).size(), 1u);
    EXPECT_DOUBLE_EQ (sliders (panel).at (0)->getValue(), 60.0);
    EXPECT_EQ (layoutText(), before);

    sliders (panel).at (0)->setValue (80.0, juce::sendNotificationSync);
    // The first edit writes the two bands that were shown, stretched over the whole range and
    // numbered, as two bands have no default names.
    EXPECT_EQ (layoutText(), "2;20,80,B1;80,20000,B2");
}

TEST_F (BandEditor, ResetRestoresTheDefaultSixBands)
{
    BandEditorComponent panel (processor);
    chooseCount (panel, 9);
    ASSERT_EQ (processor.bandLayout.count, 9);

    resetButton (panel).triggerClick();
    // triggerClick only posts a message, so the reset has not happened until the messages are
    // pumped.
    test::pumpMessages();

    EXPECT_EQ (countBox (panel).getSelectedId(), 6);
    const double expectedSplits[] { 60.0, 250.0, 500.0, 2000.0, 6000.0 };
    const auto dividers = sliders (panel);
    ASSERT_EQ (dividers.size(), 5u);

    for (size_t i = 0; i < dividers.size(); ++i)
        EXPECT_DOUBLE_EQ (dividers[i]->getValue(), expectedSplits[i]);

    EXPECT_EQ (layoutText(), test::getDefaultNamedLayoutText ({ "20", "60", "250", "500", "2000", "6000", "20000" }));

    // The splits behind the sliders are the default edges too, not the nine-band ones.
    dividers[4]->setValue (7000.0, juce::sendNotificationSync);
    auto expected = makeDefaultBandConfig();
    expected.bands[4].hiHz = 7000.0f;
    expected.bands[5].loHz = 7000.0f;
    EXPECT_EQ (layoutText(), bandConfigToString (expected));
}

TEST_F (BandEditor, ControlsSitWhereTheLayoutPutsThem)
{
    BandEditorComponent panel (processor);

    EXPECT_EQ (test::findChildren<juce::Label> (panel).at (0)->getBounds(), juce::Rectangle<int> (18, 58, 60, 28));
    EXPECT_EQ (countBox (panel).getBounds(), juce::Rectangle<int> (78, 58, 80, 28));
    EXPECT_EQ (resetButton (panel).getBounds(), juce::Rectangle<int> (18, 476, 160, 30));

    // Twelve bands is the largest choice and fills the most rows.
    chooseCount (panel, 12);
    const auto dividers = sliders (panel);
    const auto labels = dividerLabels (panel);
    ASSERT_EQ (dividers.size(), 11u);

    // Rows start at 96 and are 32 apart with controls 28 high. The slider ends at 90 + 272 = 362,
    // which leaves the same margin of 18 on the right as on the left.
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (labels[static_cast<size_t> (i)]->getBounds(), juce::Rectangle<int> (18, 96 + 32 * i, 72, 28));
        EXPECT_EQ (dividers[static_cast<size_t> (i)]->getBounds(), juce::Rectangle<int> (90, 96 + 32 * i, 272, 28));
    }

    // The last row starts at 96 + 32 * 10 = 416 and ends at 444, so it stays clear of the button
    // at 476, which does not move with the count.
    EXPECT_EQ (dividers.back()->getBottom(), 444);
    EXPECT_EQ (resetButton (panel).getBounds(), juce::Rectangle<int> (18, 476, 160, 30));
}

TEST_F (BandEditor, PaintsTheGradientBackgroundAndTitle)
{
    BandEditorComponent panel (processor);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);

    // The gradient is read at two opposite corners; the panel is 380 x 524, so 379, 523 is its
    // last pixel.
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff0d0526u);
    EXPECT_EQ (image.getPixelAt (379, 523).getARGB(), 0xff050514u);

    // The title runs from violet at its left to cyan at its right: compare the brightest pixel of each end.
    auto brightestIn = [&image] (int x0, int x1)
    {
        // Starts as transparent black with brightness 0, so the first brighter pixel replaces it.
        juce::Colour best;

        for (int y = 12; y < 32; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);

        return best;
    };

    const auto left = brightestIn (18, 34);
    const auto right = brightestIn (90, 130);
    // Violet has more red than green and cyan the reverse. Comparing channels instead of exact
    // colours tolerates the smoothed edges of the glyphs.
    EXPECT_GT (left.getRed(), left.getGreen());
    EXPECT_GT (right.getGreen(), right.getRed());
}

} // namespace
} // namespace korvalin
