/*
 * Tests the palette panel with a real processor behind it: the colours its swatches show, what
 * selecting and editing do, the reset, the layout and the drawn outline. A test prepares the
 * processor's palette or band layout before it builds the panel, because the panel fixes its
 * number of swatches at that moment. Edits enter through the colour selector, whose change
 * messages arrive later, so the tests pump messages before reading results. Those are read from
 * the swatches' button colours, the processor's palette and the text stored in the parameter
 * state.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/StatePropertyIds.h"
#include "records/text/BandConfigText.h"
#include "records/text/PaletteText.h"
#include "support/ChildComponents.h"
#include "support/DefaultColours.h"
#include "support/MessageLoop.h"
#include "support/ScopedUserHome.h"
#include "ui/panels/PaletteComponent.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::getDefaultColourArgb;
using test::getDefaultColourRgb;

/** A default colour as the stored palette writes it: six lower-case hex digits. */
juce::String defaultColourText (int index)
{
    // toHexString drops leading zeros, so a colour such as 0x00ff10 would come out as "ff10"; the
    // padding brings it back to the six digits of the stored text.
    return juce::String::toHexString (static_cast<int> (getDefaultColourRgb (index))).paddedLeft ('0', 6);
}

// Gives a test its own user home and processor, and finds the panel's controls among its children
// by type and text. The tests build the panel themselves, so they can set state first or open a
// second panel on the same processor.
class PalettePanel : public ::testing::Test
{
protected:
    // Swatches are the buttons without text, in band order; the reset button is the one with text.
    std::vector<juce::TextButton*> swatches (PaletteComponent& panel)
    {
        // The pointers belong to the panel and are good only while it lives. Their index serves as
        // the band number in the tests.
        std::vector<juce::TextButton*> found;

        for (auto* button : test::findChildren<juce::TextButton> (panel))
            if (button->getButtonText().isEmpty())
                found.push_back (button);

        return found;
    }

    juce::TextButton& resetButton (PaletteComponent& panel)
    {
        for (auto* button : test::findChildren<juce::TextButton> (panel))
            if (button->getButtonText().isNotEmpty())
                return *button;

        throw std::runtime_error ("no reset button");
    }

    juce::ColourSelector& selector (PaletteComponent& panel) { return *test::findChildren<juce::ColourSelector> (panel).at (0); }

    static std::uint32_t swatchColour (juce::TextButton* swatch)
    {
        // The value includes alpha, so expected colours are written as 0xffRRGGBB, whereas
        // palette.rgb holds the 24 colour bits alone.
        return swatch->findColour (juce::TextButton::buttonColourId).getARGB();
    }

    // As the selector's own colour space does it: the change is reported asynchronously. (A synchronous
    // report would have the selector's RGB sliders feed half-updated colours back into it.)
    void changeColour (PaletteComponent& panel, juce::Colour colour)
    {
        selector (panel).setCurrentColour (colour, juce::sendNotificationAsync);
        // Without this the selector's change message would still be queued and the processor would
        // hold the old colours.
        test::pumpMessages();
    }

    // Tells a palette that was never stored from an empty one: both have a count of 0, but after a
    // reset the property exists and reads "0:".
    bool hasStoredPalette() const { return processor.parameters.state.hasProperty (StatePropertyIds::palette); }
    juce::String storedPalette() const { return processor.parameters.state.getProperty (StatePropertyIds::palette).toString(); }

    // Declared before the processor, so it is in force before the processor is built and until
    // after it is destroyed.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
};

// Three stored colours meet a layout of six bands: bands 0 to 2 show the stored ones and bands 3
// to 5 the defaults at their own index. The selector starts on band 0.
TEST_F (PalettePanel, StoredColoursFirstThenTheDefaultTable)
{
    processor.setPalette (parsePalette ("3:112233,445566,778899"));
    PaletteComponent panel (processor);

    const std::uint32_t expected[] { 0xff112233, 0xff445566, 0xff778899,
                                     getDefaultColourArgb (3), getDefaultColourArgb (4), getDefaultColourArgb (5) };
    const auto buttons = swatches (panel);
    ASSERT_EQ (buttons.size(), 6u);

    for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ (swatchColour (buttons[i]), expected[i]) << "band " << i;

    EXPECT_EQ (selector (panel).getCurrentColour().getARGB(), 0xff112233u);
    EXPECT_EQ (resetButton (panel).getButtonText(), "Reset to brand defaults");
}

// The six default colours are spread over whatever number of bands there is. The expected indices
// equal band * 6 / count in whole numbers: with 4 bands 0, 6 / 4 = 1, 12 / 4 = 3 and 18 / 4 = 4.
TEST_F (PalettePanel, DefaultColoursFollowTheBandCount)
{
    struct Case { int bands; std::vector<int> tableIndex; };
    const Case cases[] {
        { 1, { 0 } },
        { 4, { 0, 1, 3, 4 } },
        { 12, { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bands);
        auto layout = makeDefaultBandConfig();
        layout.count = c.bands;
        processor.setBandConfig (layout);
        PaletteComponent panel (processor);

        const auto buttons = swatches (panel);
        // Fatal on a mismatch, since the loop below uses the swatch number as an index into
        // tableIndex, which has one entry per band.
        ASSERT_EQ (static_cast<int> (buttons.size()), c.bands);

        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (swatchColour (buttons[i]), getDefaultColourArgb (c.tableIndex[i])) << "band " << i;
    }
}

// Selecting a swatch puts its colour into the selector, and that must not count as an edit: no
// property appears and the palette stays empty.
TEST_F (PalettePanel, ClickingASwatchOnlySelects)
{
    PaletteComponent panel (processor);

    test::click (*swatches (panel).at (3));

    EXPECT_EQ (selector (panel).getCurrentColour().getARGB(), getDefaultColourArgb (3));
    EXPECT_FALSE (hasStoredPalette());
    EXPECT_EQ (processor.getPalette().count, 0);
}

// Editing band 4 alone writes all six colours: the text has 102030 in the fifth place and the
// defaults around it.
TEST_F (PalettePanel, FirstEditStoresEveryBandsColour)
{
    PaletteComponent panel (processor);
    test::click (*swatches (panel).at (4));

    changeColour (panel, juce::Colour (0xff102030));

    EXPECT_EQ (storedPalette(), "6:" + defaultColourText (0) + "," + defaultColourText (1) + "," + defaultColourText (2) + ","
                                    + defaultColourText (3) + ",102030," + defaultColourText (5));
    EXPECT_EQ (swatchColour (swatches (panel).at (4)), 0xff102030u);
    EXPECT_EQ (swatchColour (swatches (panel).at (0)), getDefaultColourArgb (0));
}

TEST_F (PalettePanel, SelectorSlidersReachTheProcessor)
{
    PaletteComponent panel (processor);
    const auto selectorSliders = test::findChildren<juce::Slider> (selector (panel));
    ASSERT_GE (selectorSliders.size(), 3u);

    // The red slider, moved the way a user moves it: the selector reports the change asynchronously.
    selectorSliders[0]->setValue (0x20, juce::sendNotificationSync);
    test::pumpMessages();

    const auto palette = processor.getPalette();
    ASSERT_EQ (palette.count, 6);
    // Only the red byte is replaced, by 0x20; the mask keeps green and blue of the default colour.
    EXPECT_EQ (palette.rgb[0], 0x200000u | (getDefaultColourRgb (0) & 0x00ffffu));
    EXPECT_EQ (palette.rgb[1], getDefaultColourRgb (1));
}

// The alpha of 0x40 is dropped on the way: the swatch shows full opacity and the stored text has
// only the six colour digits.
TEST_F (PalettePanel, StoredColoursAreAlwaysOpaque)
{
    PaletteComponent panel (processor);

    changeColour (panel, juce::Colour (0x40ff0000));

    EXPECT_EQ (swatchColour (swatches (panel).at (0)), 0xffff0000u);
    EXPECT_EQ (processor.getPalette().rgb[0], 0xff0000u);
    EXPECT_TRUE (storedPalette().startsWith ("6:ff0000,"));
}

TEST_F (PalettePanel, ResetStoresAnEmptyPaletteAndShowsTheDefaults)
{
    processor.setPalette (parsePalette ("2:010203,040506"));
    {
        PaletteComponent panel (processor);
        test::click (*swatches (panel).at (1));

        test::click (resetButton (panel));

        EXPECT_EQ (storedPalette(), "0:");
        EXPECT_EQ (processor.getPalette().count, 0);

        const auto buttons = swatches (panel);

        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ (swatchColour (buttons[i]), getDefaultColourArgb (static_cast<int> (i))) << "band " << i;

        EXPECT_EQ (selector (panel).getCurrentColour().getARGB(), getDefaultColourArgb (1));
        EXPECT_EQ (storedPalette(), "0:") << "showing the defaults in the selector must not store them";
    }

    // A panel built from the stored "0:" shows the defaults again. Bands 0 and 1 are the ones that
    // had colours of their own before the reset.
    PaletteComponent reopened (processor);
    EXPECT_EQ (swatchColour (swatches (reopened).at (0)), getDefaultColourArgb (0));
    EXPECT_EQ (swatchColour (swatches (reopened).at (1)), getDefaultColourArgb (1));
}

TEST_F (PalettePanel, ColourChangeStillOnItsWayIsNotLost)
{
    PaletteComponent panel (processor);

    // The selector reports a change asynchronously; a swatch click or reset may come first.
    selector (panel).setCurrentColour (juce::Colour (0xff0000ff), juce::sendNotificationAsync);
    // The pending blue belongs to band 0. It has to be stored before the selection moves, or the
    // late message would be applied to band 2.
    test::click (*swatches (panel).at (2));
    EXPECT_EQ (processor.getPalette().rgb[0], 0x0000ffu);
    EXPECT_EQ (selector (panel).getCurrentColour().getARGB(), getDefaultColourArgb (2));

    selector (panel).setCurrentColour (juce::Colour (0xff00ff00), juce::sendNotificationAsync);
    panel.resetToBrandDefaults();
    // The green change is delivered only now, after the reset, and must not fill the emptied
    // palette again.
    test::pumpMessages();
    EXPECT_EQ (storedPalette(), "0:");
}

// The panel opened with six bands, so an edit after the layout shrinks to three still stores six
// colours.
TEST_F (PalettePanel, KeepsItsBandCountWhenTheLayoutChangesWhileOpen)
{
    PaletteComponent panel (processor);

    auto three = makeDefaultBandConfig();
    three.count = 3;
    processor.setBandConfig (three);

    changeColour (panel, juce::Colour (0xff808080));
    EXPECT_EQ (processor.getPalette().count, 6);
    EXPECT_EQ (swatches (panel).size(), 6u);
}

TEST_F (PalettePanel, ControlsSitWhereTheLayoutPutsThem)
{
    PaletteComponent panel (processor);
    EXPECT_EQ (panel.getWidth(), 300);
    EXPECT_EQ (panel.getHeight(), 450);

    const auto buttons = swatches (panel);
    ASSERT_EQ (buttons.size(), 6u);
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (18, 50, 38, 40));
    EXPECT_EQ (buttons[5]->getBounds(), juce::Rectangle<int> (241, 50, 38, 40));
    EXPECT_EQ (selector (panel).getBounds(), juce::Rectangle<int> (16, 106, 268, 292));
    EXPECT_EQ (resetButton (panel).getBounds(), juce::Rectangle<int> (16, 404, 180, 30));

    // Too small for everything: nothing gets a negative size.
    panel.setSize (20, 40);
    // A width of 20 less a margin of 16 on both sides would be -12; the expected size is held at 0
    // instead.
    EXPECT_EQ (selector (panel).getBounds(), juce::Rectangle<int> (16, 24, 0, 0));
    EXPECT_EQ (resetButton (panel).getHeight(), 0);
    EXPECT_EQ (buttons[0]->getWidth(), 0);
}

TEST_F (PalettePanel, OutlinesTheSelectedSwatch)
{
    PaletteComponent panel (processor);
    const auto buttons = swatches (panel);

    // The outline is 1.5 px wide around the swatch; two pixels left of the swatch lies on it.
    auto isOutlined = [&panel] (juce::TextButton* swatch)
    {
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false, 1.0f);
        const auto pixel = image.getPixelAt (swatch->getX() - 2, swatch->getBounds().getCentreY());
        // Thresholds for a colour strong in blue and green and weak in red, rather than one exact
        // value, because the edge of a thin line blends with what lies behind it.
        return pixel.getBlue() > 0xc0 && pixel.getGreen() > 0x90 && pixel.getRed() < 0x80;
    };

    EXPECT_TRUE (isOutlined (buttons[0]));
    EXPECT_FALSE (isOutlined (buttons[1]));

    test::click (*buttons[1]);
    EXPECT_FALSE (isOutlined (buttons[0]));
    EXPECT_TRUE (isOutlined (buttons[1]));
}

} // namespace
} // namespace korvalin
