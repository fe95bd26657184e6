#include "ui/panels/SavePresetWindow.h"

namespace korvalin
{

namespace
{
    constexpr int saveResult = 1;
    constexpr int cancelResult = 0;
}

SavePresetWindow::SavePresetWindow (const juce::String& initialName,
                                    std::function<bool (const juce::String&)> nameNeedsConfirmation, Save saveUnderName)
    : juce::AlertWindow ("Save Preset", "Name:", juce::MessageBoxIconType::NoIcon),
      needsConfirmation (std::move (nameNeedsConfirmation)),
      save (std::move (saveUnderName))
{
    addTextEditor ("name", initialName, {}, false);
    addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    // The name comes first for the keyboard: typing replaces the selected name at once.
    getTextEditor ("name")->setExplicitFocusOrder (1);

    for (int i = 0; i < getNumButtons(); ++i)
        getButton (i)->setExplicitFocusOrder (2);

    getButton ("Save")->onClick = [this] { saveClicked(); };
}

void SavePresetWindow::show (std::function<void (int)> onResult)
{
    enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);

    if (auto* field = getTextEditor ("name"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

juce::String SavePresetWindow::getTypedName() const
{
    const auto* field = getTextEditor ("name");
    return field != nullptr ? field->getText().trim() : juce::String();
}

void SavePresetWindow::saveClicked()
{
    const auto name = getTypedName();

    if (name.isNotEmpty() && ! askingToReplace && needsConfirmation != nullptr && needsConfirmation (name))
    {
        askToReplace (name);
        return;
    }

    // A blank name goes to the save too, which refuses it with its reason like any name no file can bear.
    const auto saved = save != nullptr ? save (name) : juce::Result::ok();

    if (saved.failed())
    {
        askForTheNameAgain (saved.getErrorMessage());
        return;
    }

    exitModalState (saveResult);
}

void SavePresetWindow::askToReplace (const juce::String& name)
{
    // Replacing another preset is asked for in this same window; Return no longer confirms, so a second
    // press of it cannot overwrite the file by accident.
    askingToReplace = true;
    refusal.clear();
    auto* replace = getButton ("Save");
    replace->clearShortcuts();
    replace->setButtonText ("Replace");
    fitButtonsToTheirText();

    auto* field = getTextEditor ("name");
    field->setReadOnly (true);
    field->setWantsKeyboardFocus (false);

    setMessage ("A preset named \"" + name + "\" exists. Replace it?");
    getButton ("Cancel")->grabKeyboardFocus();
}

void SavePresetWindow::askForTheNameAgain (const juce::String& reason)
{
    // The reason stands where the prompt stood, and the window is back to asking for a name.
    refusal = reason;
    askingToReplace = false;

    auto* saveButton = getButton ("Save");
    saveButton->setButtonText ("Save");
    saveButton->clearShortcuts();
    saveButton->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    fitButtonsToTheirText();

    auto* field = getTextEditor ("name");
    field->setReadOnly (false);
    field->setWantsKeyboardFocus (true);

    setMessage (reason);
    field->grabKeyboardFocus();
    field->selectAll();
}

void SavePresetWindow::fitButtonsToTheirText()
{
    juce::Array<juce::TextButton*> textButtons;
    for (int i = 0; i < getNumButtons(); ++i)
        textButtons.add (dynamic_cast<juce::TextButton*> (getButton (i)));

    const auto widths = getLookAndFeel().getWidthsForTextButtons (*this, textButtons);
    for (int i = 0; i < textButtons.size() && i < widths.size(); ++i)
        if (textButtons[i] != nullptr)
            textButtons[i]->setSize (widths[i], textButtons[i]->getHeight());
}

} // namespace korvalin
