#pragma once

#include "DialogWindows.h"
#include "DisplayInput.h"
#include "KorvalinSyncEditorTestAccess.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace korvalin::test
{

/** How a user reaches a dialog: a button of the editor, and for the dialogs that Tune opens, Tune's button. */
struct DialogRoute
{
    const char* editorButton;            // "Setup", "Channels" or "Tune"
    const char* tuneButton = nullptr;    // "Colours" or "Bands"
};

/** The title of the dialog at the end of `route`. */
inline juce::String getDialogTitle (const DialogRoute& route)
{
    const juce::String tuneButton (route.tuneButton);

    if (tuneButton == "Colours")
        return "Korvalin - Palette";

    if (tuneButton == "Bands")
        return "Korvalin - Band Layout";

    const juce::String editorButton (route.editorButton);
    const auto* name = editorButton == "Setup" ? "Bridge Setup" : editorButton == "Channels" ? "Channel Routing" : "Tune";
    return juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 ") + name;
}

/** Clicks the buttons of `route` and returns the dialog they open once it shows, or nullptr. */
inline juce::DialogWindow* openDialog (KorvalinSyncEditor& editor, const DialogRoute& route)
{
    auto* editorButton = findTextButton (editor, route.editorButton);

    if (editorButton == nullptr)
        return nullptr;

    editorButton->triggerClick();

    if (route.tuneButton != nullptr)
    {
        const auto tuneTitle = getDialogTitle ({ route.editorButton });

        if (! pumpUntil ([&tuneTitle] { auto* d = findDialog (tuneTitle); return d != nullptr && d->isShowing(); }))
            return nullptr;

        auto* tuneDialog = findDialog (tuneTitle);
        auto* tune = tuneDialog != nullptr ? findPanel<juce::Component> (*tuneDialog) : nullptr;
        auto* tuneButton = tune != nullptr ? findTextButton (*tune, route.tuneButton) : nullptr;

        if (tuneButton == nullptr)
            return nullptr;

        tuneButton->triggerClick();
    }

    const auto title = getDialogTitle (route);
    juce::DialogWindow* dialog = nullptr;
    pumpUntil ([&title, &dialog] { dialog = findDialog (title); return dialog != nullptr && dialog->isShowing(); });
    return dialog != nullptr && dialog->isShowing() ? dialog : nullptr;
}

/** Moves the display's pointer onto the middle of `control` until the framework sees it there, as a window
    manager may still move a window it has just shown; false when it never did. */
inline bool pointAt (juce::Component& control)
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (! movePointerTo (control.getScreenBounds().getCentre()))
            return false;

        if (pumpUntil ([&control] { return control.isMouseOver (true); }, 200))
            return true;
    }

    return false;
}

/** An editor whose dialogs a test opens and drives through the display's pointer and keyboard, as a user does.
    `TestBase` is the test's own base: ::testing::Test, ::testing::TestWithParam<Case> for a table, or a
    fixture such as the fake bridge's. */
template <typename TestBase>
class EditorDialogsOnTheDisplay : public TestBase, protected EditorUnderTest
{
protected:
    void SetUp() override
    {
        TestBase::SetUp();
        ASSERT_TRUE (canSendDisplayInput());
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages();
        TestBase::TearDown();
    }

    /** Everything a dialog could change: the parameters, band layout, channel map and palette. */
    juce::MemoryBlock settings()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }
};

} // namespace korvalin::test
