#include "platform/system/WindowStacking.h"
#include "support/DialogWindows.h"
#include "support/DisplayInput.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/WindowManagerCheck.h"
#include "ui/panels/DialogFit.h"
#include "ui/panels/TuneComponent.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::pumpUntil;

// How long a window manager on a busy machine may take to frame, place, raise or focus a window: only the
// bound after which a wait counts as failed.
constexpr int windowManagerWaitMs = 20000;

struct StackingCase
{
    const char* name;
    bool windowManager;
    const char* childButton;   // the Tune panel's button that opens the child window
};

void PrintTo (const StackingCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.childButton << ")";
}

class DialogStacking : public ::testing::TestWithParam<StackingCase>, protected test::EditorUnderTest
{
protected:
    // The standalone program's editor, in a window of its own like its main window.
    DialogStacking() : test::EditorUnderTest (juce::AudioProcessor::wrapperType_Standalone) {}

    void SetUp() override
    {
        ASSERT_TRUE (test::canSendDisplayInput());

        // The window manager has to run before the program first talks to the display, as on a desktop:
        // the cases with one run on a display that run-with-display.sh gives a window manager.
        if (GetParam().windowManager != test::isWindowManagerRunning())
            GTEST_SKIP() << (GetParam().windowManager ? "no window manager runs on this display"
                                                      : "a window manager runs on this display");

        ASSERT_TRUE (showInWindowOfItsOwn());
    }

    void TearDown() override
    {
        editor.reset();
        test::pumpMessages();
    }

    static void* nativeWindow (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? peer->getNativeHandle() : nullptr;
    }
};

TEST_P (DialogStacking, AWindowOpenedFromTuneStaysInFrontWhenTuneIsClicked)
{
    access.tuneButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return access.openDialogs().size() == 1; }));
    auto* tuneWindow = access.openDialogs().getFirst();
    ASSERT_NE (tuneWindow, nullptr);
    auto& tuneDialog = *tuneWindow;
    auto* tune = test::findPanel<TuneComponent> (tuneDialog);
    ASSERT_NE (tune, nullptr);
    ASSERT_TRUE (pumpUntil ([&tuneDialog] { return tuneDialog.isShowing(); }));

    auto* childButton = test::findTextButton (*tune, GetParam().childButton);
    ASSERT_NE (childButton, nullptr);
    childButton->triggerClick();
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_TRUE (pumpUntil ([modal, &tuneDialog] { return modal->getNumModalComponents() == 2
                                                       && modal->getModalComponent (0) != &tuneDialog; }));
    juce::Component::SafePointer<juce::Component> child (modal->getModalComponent (0));
    ASSERT_TRUE (pumpUntil ([&] { return child->isShowing()
                                      && isWindowAbove (nativeWindow (*child), nativeWindow (tuneDialog)); }, windowManagerWaitMs))
        << "the new window opens in front";

    // Framed by a window manager or not, each window with its title bar lies inside the usable area.
    for (auto* window : { static_cast<juce::Component*> (&tuneDialog), child.getComponent() })
        EXPECT_TRUE (pumpUntil ([window]
        {
            auto* peer = window->getPeer();
            const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
            const auto border = frame ? *frame : juce::BorderSize<int>();
            return peer != nullptr && getUsableDisplayArea (window).contains (border.addedTo (window->getScreenBounds()));
        }, windowManagerWaitMs)) << window->getName() << " " << window->getScreenBounds().toString();

    // Tune's title area, left of the smaller window in front of it. The point lies well inside Tune's own
    // area, so that it stays there while a window manager still settles its frame.
    const auto target = tuneDialog.getScreenBounds().getTopLeft() + juce::Point<int> (20, 60);
    ASSERT_FALSE (child->getScreenBounds().expanded (8).contains (target));

    test::PointerInputCounter counter;
    ASSERT_TRUE (test::clickOnScreen (target));
    ASSERT_TRUE (pumpUntil ([&counter] { return counter.presses > 0; }, windowManagerWaitMs)) << "the click reached the program";

    // The window in front keeps the keyboard and stays in front, also once every event of the click is handled.
    ASSERT_TRUE (pumpUntil ([&child] { auto* focused = juce::Component::getCurrentlyFocusedComponent();
                                       return child != nullptr && focused != nullptr
                                           && (focused == child.getComponent() || child->isParentOf (focused)); }, windowManagerWaitMs));
    EXPECT_TRUE (pumpUntil ([&] { return isWindowAbove (nativeWindow (*child), nativeWindow (tuneDialog)); }, windowManagerWaitMs));
    EXPECT_TRUE (pumpUntil ([&] { return isWindowAbove (nativeWindow (tuneDialog), nativeWindow (*editor)); }, windowManagerWaitMs))
        << "the program's main window stays behind its dialogs";
    test::pumpMessages (300);
    EXPECT_TRUE (isWindowAbove (nativeWindow (*child), nativeWindow (tuneDialog)));
    EXPECT_TRUE (isWindowAbove (nativeWindow (tuneDialog), nativeWindow (*editor)));
    EXPECT_TRUE (child->isCurrentlyModal());
}

INSTANTIATE_TEST_SUITE_P (Windows, DialogStacking,
                          ::testing::Values (StackingCase { "PaletteWithoutWindowManager", false, "Colours" },
                                             StackingCase { "BandLayoutWithoutWindowManager", false, "Bands" },
                                             StackingCase { "SavePresetWithoutWindowManager", false, "Save" },
                                             StackingCase { "PaletteWithWindowManager", true, "Colours" },
                                             StackingCase { "SavePresetWithWindowManager", true, "Save" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
