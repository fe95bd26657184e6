/*
 * Checks that dialogs fit the display, first through the placement arithmetic alone and then with
 * real dialogs opened from the editor's buttons at many light and band counts. The fixture's
 * helpers open a dialog, wait on the message loop until it is there, and later close it and wait
 * until it is deleted. Expected heights depend on the largest content the current display allows,
 * so the same test expects full size on a tall display and scrolling on a low one.
 */
#include "engine/bus/KorvalinBus.h"
#include "support/DialogWindows.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/LoopbackBridgeSettings.h"
#include "support/MessageLoop.h"
#include "support/SteppedBandLayout.h"
#include "ui/panels/BandEditorComponent.h"
#include "ui/panels/ChannelMatrixComponent.h"
#include "ui/panels/DialogFit.h"
#include "ui/panels/PaletteComponent.h"
#include "ui/panels/TuneComponent.h"
#include "ui/setup/PairingComponent.h"

#include <gtest/gtest.h>

#include <iostream>

namespace korvalin
{
namespace
{

using test::findDialog;
using test::findPanel;
using test::pumpUntil;

struct PlacementCase
{
    juce::Rectangle<int> content, area, expected;
};

TEST (DialogFitPlacement, ContentIsMovedAndShrunkIntoTheUsableArea)
{
    const juce::Rectangle<int> laptop (0, 0, 1366, 768), desk (0, 0, 1600, 1200), offset (100, 30, 1366, 738);

    // The expected values keep 40 pixels above the content and 8 on the other three sides for the
    // window frame. In the laptop area the content can thus be 768 - 40 - 8 = 720 high at most,
    // and a panel 300 wide beyond the right edge moves to x = 1366 - 8 - 300 = 1058.
    const PlacementCase cases[] = {
        { { 448, 201, 470, 400 }, laptop, { 448, 201, 470, 400 } },   // fits: unchanged
        { { 448, -15, 470, 798 }, laptop, { 448, 40, 470, 720 } },    // too tall: title bar kept on screen
        { { 448, 10, 470, 300 }, laptop, { 448, 40, 470, 300 } },     // title bar above the screen: moved down
        { { 1300, 700, 300, 200 }, laptop, { 1058, 560, 300, 200 } }, // off the bottom right: moved in
        { { -20, 100, 1400, 300 }, laptop, { 8, 100, 1350, 300 } },   // too wide
        { { 565, 201, 470, 798 }, desk, { 565, 201, 470, 798 } },
        { { 448, -15, 470, 984 }, offset, { 448, 70, 470, 690 } },    // an area that starts below a panel
    };

    for (const auto& c : cases)
    {
        const auto fitted = fitDialogContentBounds (c.content, c.area);
        EXPECT_EQ (fitted, c.expected) << c.content.toString() << " in " << c.area.toString();
        EXPECT_TRUE (c.area.contains (getDialogFrameAllowance().addedTo (fitted)));
    }
}

/** Every child lies inside its parent's bounds: nothing is cut off at an edge. */
void expectChildrenInside (juce::Component& parent, const juce::String& what)
{
    for (auto* child : parent.getChildren())
    {
        // Hidden children may have any bounds, and a tooltip window follows the pointer and not
        // the layout, so neither tells whether something is cut off.
        if (! child->isVisible() || dynamic_cast<juce::TooltipWindow*> (child) != nullptr)
            continue;

        EXPECT_TRUE (parent.getLocalBounds().contains (child->getBounds()))
            << what << ": " << child->getName() << " " << child->getBounds().toString() << " outside "
            << parent.getLocalBounds().toString();
    }
}

/** The window, with room for its frame, lies inside the usable area of its display. */
void expectFitsTheDisplay (juce::Component& window, const juce::String& what)
{
    const auto area = getUsableDisplayArea (&window);
    const auto framed = getDialogFrameAllowance().addedTo (window.getScreenBounds());
    EXPECT_TRUE (area.contains (framed)) << what << ": " << framed.toString() << " not inside " << area.toString();
}

class DialogFit : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    void TearDown() override
    {
        // The editor goes first and outstanding messages are delivered, so that no editor is left
        // when the bus settings are cleared for the next test.
        editor.reset();
        test::pumpMessages();
        processor->bus->setBridgeSettings ({});
    }

    // Waits until exactly one dialog is open, so the previous one must have been closed. The check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    juce::DialogWindow& open (juce::TextButton& button)
    {
        button.triggerClick();
        EXPECT_TRUE (pumpUntil ([this] { return access.openDialogs().size() == 1; }));
        return *access.openDialogs().getFirst();
    }

    // Hands Escape straight to the window and waits for its deletion, so the caller's reference
    // must not be used afterwards.
    void close (juce::Component& window)
    {
        juce::Component::SafePointer<juce::Component> gone (&window);
        window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (pumpUntil ([&gone] { return gone == nullptr; }));
    }

    int largestContentHeight() { return getLargestDialogContent (getUsableDisplayArea (nullptr)).getHeight(); }
};

// The panel wants 34 pixels per light plus 144: 484 for 10 lights, 2320 for 64. Up to the
// display's limit the whole list is in view; beyond it the panel stays at the limit and its rows
// scroll.
TEST_F (DialogFit, ChannelRoutingShowsEveryRowUpToTheDisplay)
{
    const auto largest = largestContentHeight();
    std::cout << "usable area " << getUsableDisplayArea (nullptr).toString() << ", largest content height " << largest
              << "\nlights  rows  dialog  view  scrolls\n";

    for (int lights = 1; lights <= 64; ++lights)
    {
        processor->bus->setBridgeSettings (test::makeLoopbackBridgeSettings (lights));
        auto& dialog = open (access.channelsButton());
        auto* panel = findPanel<ChannelMatrixComponent> (dialog);
        ASSERT_NE (panel, nullptr) << lights;
        ASSERT_EQ (panel, dialog.getContentComponent()) << "the panel scrolls its own rows";

        const auto rows = 34 * lights;
        auto& view = panel->getViewport();
        const bool scrolls = view.getVerticalScrollBar().isVisible();
        std::cout << lights << "  " << rows << "  " << panel->getHeight() << "  " << view.getHeight() << "  "
                  << (scrolls ? "yes" : "no") << "\n";

        EXPECT_EQ (panel->getHeight(), juce::jmin (rows + 144, largest)) << lights;
        EXPECT_EQ (panel->getContent()->getHeight(), rows);

        if (rows + 144 <= largest)
        {
            EXPECT_EQ (view.getHeight(), rows) << lights << ": every row in view";
            EXPECT_FALSE (scrolls) << lights;
        }
        else
        {
            EXPECT_TRUE (scrolls) << lights;
            // This asks for a position past the end, and the viewport holds it at the last full
            // view. Its top plus the visible height must then equal the height of all rows.
            view.setViewPosition (0, rows);
            EXPECT_EQ (view.getViewPositionY() + view.getMaximumVisibleHeight(), rows) << "the last row can be reached";
        }

        expectChildrenInside (*panel, "Channels " + juce::String (lights));
        expectFitsTheDisplay (dialog, "Channels " + juce::String (lights));
        close (dialog);
    }
}

// The panel takes 31 pixels per band plus 612, from 643 for one band to 984 for twelve. Where that
// fits, the panel itself is the dialog's content; where it does not, a viewport of the largest
// height takes its place and holds the panel.
TEST_F (DialogFit, TuneOpensAtItsSizeWhereItFitsAndScrollsWhereNot)
{
    const auto largest = largestContentHeight();
    std::cout << "bands  panel  dialog  scrolls\n";

    for (int bands = 1; bands <= 12; ++bands)
    {
        processor->setBandConfig (test::makeSteppedBandLayout (bands));
        auto& dialog = open (access.tuneButton());
        auto* tune = findPanel<TuneComponent> (dialog);
        ASSERT_NE (tune, nullptr) << bands;

        const auto height = 31 * bands + 612;
        auto* content = dialog.getContentComponent();
        ASSERT_NE (content, nullptr);
        std::cout << bands << "  " << tune->getHeight() << "  " << content->getHeight() << "  "
                  << (content != tune ? "yes" : "no") << "\n";

        // Only the size counts: the panel's position depends on what holds it, so the origin is
        // dropped.
        EXPECT_EQ (tune->getBounds().withZeroOrigin(), juce::Rectangle<int> (470, height)) << bands;
        expectChildrenInside (*tune, "Tune " + juce::String (bands));

        if (height <= largest)
        {
            EXPECT_EQ (content, tune) << bands << ": opened at the panel's own size";
        }
        else
        {
            auto* view = dynamic_cast<juce::Viewport*> (content);
            ASSERT_NE (view, nullptr) << bands;
            EXPECT_EQ (view->getHeight(), largest);
            // The vertical scroll bar takes some of the viewport's width, so the viewport has to
            // be wider than the panel by that much or the panel would be cut off at the side.
            EXPECT_GE (view->getMaximumVisibleWidth(), tune->getWidth()) << "only the height scrolls";
            view->setViewPosition (0, height);
            EXPECT_EQ (view->getViewPositionY() + view->getMaximumVisibleHeight(), height) << "the bottom can be reached";
        }

        expectFitsTheDisplay (dialog, "Tune " + juce::String (bands));
        close (dialog);
    }
}

TEST_F (DialogFit, EveryOtherDialogFitsTheDisplay)
{
    auto& setup = open (access.setupButton());
    auto* pairing = findPanel<PairingComponent> (setup);
    ASSERT_NE (pairing, nullptr);
    EXPECT_EQ (pairing->getBounds().withZeroOrigin(), juce::Rectangle<int> (460, 440));
    expectFitsTheDisplay (setup, "Setup");
    close (setup);

    for (const auto bands : { 2, 6, 12 })
    {
        processor->setBandConfig (test::makeSteppedBandLayout (bands));
        auto& tuneDialog = open (access.tuneButton());
        auto* tune = findPanel<TuneComponent> (tuneDialog);
        ASSERT_NE (tune, nullptr);

        // Tune stays open underneath, so these dialogs are found by their title and not through
        // open(), which waits for a count of one.
        for (const auto* which : { "Colours", "Bands" })
        {
            const juce::String title (juce::String (which) == "Colours" ? "Korvalin - Palette" : "Korvalin - Band Layout");
            auto* button = test::findTextButton (*tune, which);
            ASSERT_NE (button, nullptr) << which;
            button->triggerClick();
            ASSERT_TRUE (pumpUntil ([&title] { return findDialog (title) != nullptr; })) << which;
            auto* found = findDialog (title);
            ASSERT_NE (found, nullptr) << which;
            auto& dialog = *found;
            auto* panel = dialog.getContentComponent();
            ASSERT_NE (panel, nullptr) << which;
            // Both sizes are the same for 2, 6 and 12 bands, unlike the height of Tune.
            EXPECT_EQ (panel->getBounds().withZeroOrigin(),
                       juce::String (which) == "Colours" ? juce::Rectangle<int> (300, 450) : juce::Rectangle<int> (380, 524));
            expectChildrenInside (*panel, juce::String (which) + " " + juce::String (bands));
            expectFitsTheDisplay (dialog, which);
            close (dialog);
        }

        auto* save = test::findTextButton (*tune, "Save");
        ASSERT_NE (save, nullptr);
        save->triggerClick();
        // Index 0 is the frontmost modal component. The lookup is repeated at each call and gives
        // null until an alert window is in front.
        auto saveWindow = [] { return dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)); };
        ASSERT_TRUE (pumpUntil ([&saveWindow] { return saveWindow() != nullptr; }));
        expectChildrenInside (*saveWindow(), "Save Preset");
        expectFitsTheDisplay (*saveWindow(), "Save Preset");
        // The save window is modal and lies over Tune, so it is closed first.
        close (*saveWindow());
        close (tuneDialog);
    }
}

} // namespace
} // namespace korvalin
