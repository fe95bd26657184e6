/*
 * Opens a dialog of the editor, clicks into a text field, types, presses Escape and checks that
 * the dialog is gone and the settings are unchanged. The same test body runs for each entry of
 * escapeCases, which tells how to reach the dialog and the field. Input arrives through the
 * message loop, so the test waits for its effect before the next step.
 */
#include "support/ChildComponents.h"
#include "support/DisplayInput.h"
#include "support/EditorDialogs.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace korvalin
{
namespace
{

using test::pumpUntil;

/** A text field of a dialog that Escape is pressed in, and how its dialog is reached. */
struct EscapeCase
{
    const char* name;
    test::DialogRoute route;
    // A function, because the field can be looked up only once the dialog is open.
    std::function<juce::Component* (juce::Component& panel)> field;   // what the user clicks to type there
    const char* typed;
};

// gtest finds this through the argument's namespace, so it has to stay next to EscapeCase.
void PrintTo (const EscapeCase& c, std::ostream* out) { *out << c.name; }

/** The value box of the first slider of a panel, which turns into a text field when clicked. */
juce::Component* firstValueBox (juce::Component& panel)
{
    auto* slider = test::findDescendant<juce::Slider> (panel, [] (juce::Slider& s) { return s.isShowing(); });
    return slider != nullptr ? test::findDescendant<juce::Label> (*slider, [] (juce::Label& l) { return l.isEditable(); })
                             : nullptr;
}

class DialogEscape : public test::EditorDialogsOnTheDisplay<::testing::TestWithParam<EscapeCase>> {};

TEST_P (DialogEscape, FromATextFieldClosesTheDialogAndDropsWhatWasTyped)
{
    const auto& c = GetParam();
    auto* dialog = test::openDialog (*editor, c.route);
    ASSERT_NE (dialog, nullptr);
    // Becomes null when the window is deleted, which shows the closing without touching a dangling
    // pointer.
    juce::Component::SafePointer<juce::DialogWindow> open (dialog);
    auto* panel = test::findPanel<juce::Component> (*dialog);
    ASSERT_NE (panel, nullptr);
    auto* field = c.field (*panel);
    ASSERT_NE (field, nullptr);
    const auto before = settings();

    ASSERT_TRUE (test::pointAt (*field));
    ASSERT_TRUE (test::clickOnScreen (field->getScreenBounds().getCentre()));
    // Looked up anew at each call: a slider's value box is a label that creates its text editor
    // only when clicked, so the focus is not on `field` itself there.
    auto typingIn = [&open]
    {
        auto* focused = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        return open != nullptr && focused != nullptr && open->isParentOf (focused) ? focused : nullptr;
    };
    ASSERT_TRUE (pumpUntil ([&typingIn] { return typingIn() != nullptr; })) << "the click gave no text field the keyboard";

    ASSERT_TRUE (test::typeText (c.typed));
    // Escape has to wait for the text, or there would be nothing to drop and unchanged settings
    // would prove little.
    ASSERT_TRUE (pumpUntil ([&typingIn, &c] { return typingIn() != nullptr && typingIn()->getText().contains (c.typed); }))
        << "the typed text did not arrive";

    ASSERT_TRUE (test::pressKeys ("Escape"));
    EXPECT_TRUE (pumpUntil ([&open] { return open == nullptr; })) << "Escape did not close the dialog";
    EXPECT_TRUE (settings() == before) << "what was typed was taken";
}

const EscapeCase escapeCases[] = {
    { "TuneValueBox", { "Tune" }, firstValueBox, "0.25" },
    { "BandLayoutValueBox", { "Tune", "Bands" }, firstValueBox, "900" },
    { "PaletteValueBox", { "Tune", "Colours" }, firstValueBox, "7" },
    { "BridgeSetupAddressField", { "Setup" },
      [] (juce::Component& p) { return test::findDescendant<juce::TextEditor> (p, [] (juce::TextEditor& e) { return e.isShowing(); }); },
      "127.0.0.1" },
};

INSTANTIATE_TEST_SUITE_P (Fields, DialogEscape, ::testing::ValuesIn (escapeCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
