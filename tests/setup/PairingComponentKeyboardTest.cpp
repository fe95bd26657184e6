/*
 * Opens the bridge setup dialog from the editor and works it with keys sent through the display.
 * open() waits until the keyboard has landed on the control that fits the stored bridge data, so a
 * test that needs a bridge file has to write it first. From there the tests type, step with Tab or
 * press Escape. Keys and repaints take effect through the message loop, so each check of their
 * outcome polls with pumpUntil instead of reading once.
 */
#include "PairingComponentTestAccess.h"

#include "support/DisplayInput.h"
#include "support/EditorDialogs.h"
#include "support/FakeBridgeFixture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace korvalin
{
namespace
{

using test::pumpUntil;
using Control = std::function<juce::Component& (PairingComponentTestAccess&)>;

/** The bridge setup dialog opened from the editor, as a user opens it, with a fake bridge on 127.0.0.1. */
class BridgeSetupKeyboard : public test::EditorDialogsOnTheDisplay<test::FakeBridgeFixture>
{
protected:
    // Goes from the user of the panel down to what it is built on: the accessor refers to the
    // panel, the panel belongs to the editor's dialog, and the editor needs the processor.
    // Messages are pumped after the editor has gone and before the bridge is disconnected.
    void TearDown() override
    {
        access.reset();
        editor.reset();
        test::pumpMessages();
        processor->disconnectBridge();
        EditorDialogsOnTheDisplay::TearDown();
    }

    /** Opens the dialog and waits until its window has the display's keyboard, which lands on `first`. */
    PairingComponentTestAccess& open (const Control& first)
    {
        dialog = test::openDialog (*editor, { "Setup" });
        auto* panel = dialog != nullptr ? test::findPanel<PairingComponent> (*dialog) : nullptr;

        // GoogleTest's ASSERT macros need a function returning void, and this one returns a
        // reference, so a missing panel ends the test with an exception.
        if (panel == nullptr)
            throw std::runtime_error ("the bridge setup dialog did not open");

        access = std::make_unique<PairingComponentTestAccess> (*panel);
        auto& control = first (*access);
        EXPECT_TRUE (pumpUntil ([&control] { return control.hasKeyboardFocus (false); }, 10000))
            << "the keyboard is not on the first open step but on "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? "\"" + juce::Component::getCurrentlyFocusedComponent()->getName() + "\"" : juce::String ("nothing"));
        return *access;
    }

    void writeBridgeFile (const juce::String& json)
    {
        // A failed ASSERT leaves this helper but not the test that called it; the failure is still
        // recorded.
        ASSERT_TRUE (home.getProductFolder().createDirectory());
        ASSERT_TRUE (home.getProductFolder().getChildFile ("bridge.json").replaceWithText (json));
    }

    // Turns null by itself when the window is deleted, which is how the Escape test sees that the
    // dialog has closed.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
    std::unique_ptr<PairingComponentTestAccess> access;
};

// The return type is spelled out because a deduced one would ask for a copy of the control instead
// of a reference to it.
const Control ip = [] (PairingComponentTestAccess& a) -> juce::Component& { return a.ip(); };

/** Light pixels inside a field, right of where the caret of an empty field stands: its text or placeholder. */
int textPixelsIn (juce::TextEditor& field)
{
    // Taking 4 pixels off each side and 8 more off the left starts the sample 12 pixels into the
    // field, clear of its outline as well.
    const auto image = field.createComponentSnapshot (field.getLocalBounds().reduced (4).withTrimmedLeft (8), false);
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.3f)
                ++count;

    return count;
}

TEST_F (BridgeSetupKeyboard, StartsWithoutABridgeFileOnTheAddressAndTakesWhatIsTyped)
{
    auto& panel = open (ip);
    EXPECT_GT (textPixelsIn (panel.ip()), 20) << "the placeholder went with the keyboard coming";

    ASSERT_TRUE (test::typeText ("127.0.0.1"));
    EXPECT_TRUE (pumpUntil ([&panel] { return panel.ip().getText() == "127.0.0.1"; })) << panel.ip().getText();
}

TEST_F (BridgeSetupKeyboard, StartsWithAnAddressButNoCredentialsOnPair)
{
    // With an address but no credentials there are no areas to ask for, so the next open step is
    // pairing and no request may have gone out.
    writeBridgeFile (R"({"bridgeIp":"127.0.0.1"})");
    open ([] (PairingComponentTestAccess& a) -> juce::Component& { return a.pair(); });
    EXPECT_TRUE (bridge.getRequests().empty());
}

TEST_F (BridgeSetupKeyboard, StartsWithAStoredBridgeOnTheAreaList)
{
    ASSERT_TRUE (bridge.writeBridgeFile());
    auto& panel = open ([] (PairingComponentTestAccess& a) -> juce::Component& { return a.areaCombo(); });
    // The list gets the keyboard while it is still empty, so the focus is checked again once the
    // areas have filled it.
    EXPECT_TRUE (pumpUntil ([&panel] { return panel.areaCombo().getNumItems() > 0; }, 10000));
    EXPECT_TRUE (panel.areaCombo().hasKeyboardFocus (false)) << "the areas arriving keep the keyboard where it was";
}

/** The panel's pixels over one control, its surroundings included. */
juce::Image pixelsAround (juce::Component& control)
{
    // The picture is taken from the parent because a focus sign drawn outside the control's own
    // bounds would be missing from a snapshot of the control alone.
    auto* panel = control.getParentComponent();
    return panel->createComponentSnapshot (control.getBounds().expanded (2), false);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Once the sizes are known to be equal, the loops can use the size of one image for both.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (BridgeSetupKeyboard, TabMovesTheKeyboardVisiblyThroughTheControls)
{
    auto& panel = open (ip);
    // The expected Tab order. open() has already put the keyboard on entry 0, so the loop starts
    // at 1.
    std::vector<juce::Component*> order { &panel.ip(), &panel.discover(), &panel.pair(), &panel.manualToggle(),
                                          &panel.areaCombo(), &panel.save() };

    for (size_t i = 1; i < order.size(); ++i)
    {
        auto& control = *order[i];
        // Has to be taken before Tab is pressed, as it is the unfocused picture that the later
        // ones are compared with.
        const auto unfocused = pixelsAround (control);
        ASSERT_TRUE (test::pressKeys ("Tab"));
        ASSERT_TRUE (pumpUntil ([&control] { return control.hasKeyboardFocus (false); })) << i;
        EXPECT_TRUE (pumpUntil ([&] { return ! samePixels (pixelsAround (control), unfocused); }))
            << "no sign of the keyboard on control " << i;
    }

    // Leaving a control takes its sign away again.
    auto& last = *order.back();
    // After the loop the keyboard is on the save button, entry 5 of the six, so shift+Tab has to
    // bring it back to entry 4, the area list.
    auto& previous = *order[order.size() - 2];
    const auto focused = pixelsAround (last);
    ASSERT_TRUE (test::pressKeys ("shift+Tab"));
    ASSERT_TRUE (pumpUntil ([&previous] { return previous.hasKeyboardFocus (false); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! samePixels (pixelsAround (last), focused); }));
}

struct ControlCase
{
    const char* name;
    // Set for the fields that are hidden until the panel is in manual mode and could not take the
    // keyboard before.
    bool manual;
    Control control;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo (const ControlCase& c, std::ostream* out) { *out << c.name; }

class BridgeSetupEscape : public BridgeSetupKeyboard, public ::testing::WithParamInterface<ControlCase> {};

TEST_P (BridgeSetupEscape, ClosesTheDialogFromThisControl)
{
    auto& panel = open (ip);

    if (GetParam().manual)
        panel.panel.setManualMode (true);

    auto& control = GetParam().control (panel);
    control.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&control] { return control.hasKeyboardFocus (false); }));

    // Text fields get some input first, so that Escape is also tried on a field that has been
    // edited.
    if (dynamic_cast<juce::TextEditor*> (&control) != nullptr)
    {
        ASSERT_TRUE (test::typeText ("12"));
    }

    ASSERT_TRUE (test::pressKeys ("Escape"));
    EXPECT_TRUE (pumpUntil ([this] { return dialog == nullptr; })) << "still open";
}

INSTANTIATE_TEST_SUITE_P (
    Controls, BridgeSetupEscape,
    ::testing::Values (ControlCase { "AddressField", false, ip },
                       ControlCase { "Discover", false, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.discover(); } },
                       ControlCase { "Pair", false, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.pair(); } },
                       ControlCase { "ManualToggle", false, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.manualToggle(); } },
                       ControlCase { "AreaList", false, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.areaCombo(); } },
                       ControlCase { "SaveAndConnect", false, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.save(); } },
                       ControlCase { "ConfigurationIdField", true, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.configId(); } },
                       ControlCase { "ChannelCountField", true, [] (PairingComponentTestAccess& a) -> juce::Component& { return a.channelCount(); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
