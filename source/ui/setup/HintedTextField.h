#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** A text field that shows its placeholder for as long as it is empty, also while it has the keyboard
    (the framework's own field hides it then): a dialog that opens with the keyboard in an empty field
    still shows what belongs there. */
class HintedTextField : public juce::TextEditor
{
public:
    void setPlaceholder (const juce::String& text, juce::Colour colour);

    void paintOverChildren (juce::Graphics& g) override;

private:
    juce::Colour placeholderColour;
};

} // namespace korvalin
