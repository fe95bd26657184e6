#include "ui/setup/HintedTextField.h"

namespace korvalin
{

void HintedTextField::setPlaceholder (const juce::String& text, juce::Colour colour)
{
    placeholderColour = colour;
    setTextToShowWhenEmpty (text, colour);
}

void HintedTextField::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    if (! hasKeyboardFocus (false) || ! isEmpty() || getTextToShowWhenEmpty().isEmpty())
        return;

    // Where the framework draws it when the field has no keyboard: from the indents, across the text area.
    const juce::Rectangle<int> area (getLeftIndent(), getTopIndent(),
                                     getWidth() - getBorder().getLeftAndRight() - getLeftIndent(),
                                     getHeight() - getTopIndent());

    if (area.isEmpty())
        return;

    g.setColour (placeholderColour);
    g.setFont (getFont());
    g.drawText (getTextToShowWhenEmpty(), area, getJustificationType(), true);
}

} // namespace korvalin
