#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvalin
{

/** The "Save Preset" window: a name field (focused, its text selected), "Save" (Return) and "Cancel"
    (Escape). When the typed name needs confirmation (it names another preset that exists), Save does not
    close the window but turns it into a one-line question with "Replace" and "Cancel". Saving happens while
    the window is open: a name that cannot be saved keeps it open, with one line saying why in place of the
    prompt, for another name or Cancel; a blank name is one of those. The window's modal result is 1 when the
    name was saved, 0 otherwise. */
class SavePresetWindow : public juce::AlertWindow
{
public:
    /** Saves under the name; a failure's message is the one line shown. */
    using Save = std::function<juce::Result (const juce::String&)>;

    SavePresetWindow (const juce::String& initialName, std::function<bool (const juce::String&)> nameNeedsConfirmation,
                      Save saveUnderName);

    /** Shows the window modally with the name field focused; `onResult` receives the modal result. */
    void show (std::function<void (int)> onResult);

    /** The typed name, blanks around it removed. */
    juce::String getTypedName() const;

    /** True once the window asks whether to replace an existing preset. */
    bool isAskingToReplace() const noexcept { return askingToReplace; }

    /** The line saying why the last attempt did not save, empty before any failed. */
    juce::String getRefusal() const { return refusal; }

private:
    void saveClicked();
    void askToReplace (const juce::String& name);
    void askForTheNameAgain (const juce::String& reason);
    void fitButtonsToTheirText();

    std::function<bool (const juce::String&)> needsConfirmation;
    Save save;
    bool askingToReplace = false;
    juce::String refusal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetWindow)
};

} // namespace korvalin
