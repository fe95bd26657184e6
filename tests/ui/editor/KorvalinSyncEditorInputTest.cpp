#include "support/CommandRunner.h"
#include "support/DisplayReadAhead.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::pumpUntil;

/** Counts what reaches one button: presses, releases and the clicks they make. */
struct ButtonWatch : juce::MouseListener, juce::Button::Listener
{
    explicit ButtonWatch (juce::Button& buttonToWatch) : button (buttonToWatch)
    {
        button.addMouseListener (this, false);
        button.addListener (this);
    }

    ~ButtonWatch() override
    {
        button.removeListener (this);
        button.removeMouseListener (this);
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    void buttonClicked (juce::Button*) override { ++clicks; }

    juce::Button& button;
    int presses = 0, releases = 0, clicks = 0;
};

/** The standalone program's editor in a window of its own on the display, clicked with the display's pointer. */
class KorvalinSyncEditorInput : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    KorvalinSyncEditorInput() : test::EditorUnderTest (juce::AudioProcessor::wrapperType_Standalone) {}

    void SetUp() override
    {
        ASSERT_TRUE (test::isProgramInstalled ("xdotool"));
        ASSERT_TRUE (showInWindowOfItsOwn());
    }

    void TearDown() override
    {
        editor.reset();
        test::pumpMessages();
    }
};

TEST_F (KorvalinSyncEditorInput, AClickThatWaitsReadInTheDisplayLibraryReachesTheButton)
{
    auto& connect = access.connectButton();
    ButtonWatch watch (connect);
    const auto centre = connect.getScreenBounds().getCentre();
    test::runCommand ({ "xdotool", "mousemove", juce::String (centre.x), juce::String (centre.y) });
    ASSERT_TRUE (pumpUntil ([&connect] { return connect.isMouseOver(); }, 5000)) << "the pointer never reached Connect";

    // The click happens while the message loop does not run. A request that waits for its answer then reads
    // the press and the release, which came first, into the library's queue: the connection has nothing
    // more to read, as after any such request the editor or the framework makes between two turns of the loop.
    test::runCommand ({ "xdotool", "click", "1" });
    ASSERT_TRUE (test::waitFor ([] { return test::readDisplayEventsAhead() >= 2 && ! test::displayConnectionHasData(); }, 5000))
        << "the click did not reach the display library";

    EXPECT_TRUE (pumpUntil ([&watch] { return watch.clicks == 1; }, 5000)) << "the click waited unseen";
    EXPECT_EQ (watch.presses, 1);
    EXPECT_EQ (watch.releases, 1);
}

} // namespace
} // namespace korvalin
