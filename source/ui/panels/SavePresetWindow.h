#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvalin
{

/** The "Save Preset" window: a name field (focused, its text selected), "Save" (Return) and "Cancel"
    (Escape). When the typed name needs confirmation (it names another preset that exists), Save does not
    close the window but turns it into a one-line question with "Replace" and "Cancel". The window's
    modal result is 1 when the name is to be saved, 0 otherwise. */
class SavePresetWindow : public juce::AlertWindow
{
public:
    SavePresetWindow (const juce::String& initialName, std::function<bool (const juce::String&)> nameNeedsConfirmation);

    /** Shows the window modally with the name field focused; `onResult` receives the modal result. */
    void show (std::function<void (int)> onResult);

    /** The typed name, blanks around it removed. */
    juce::String getTypedName() const;

    /** True once the window asks whether to replace an existing preset. */
    bool isAskingToReplace() const noexcept { return askingToReplace; }

private:
    void saveClicked();

    std::function<bool (const juce::String&)> needsConfirmation;
    bool askingToReplace = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetWindow)
};

} // namespace korvalin
