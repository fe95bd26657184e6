/*
 * Fits the status text to its label by measuring it in the bold font. The label's properties hold
 * the full text and the width of the last fit, which lets showStatusLine skip repeated work and
 * getStatusLineText return the text without an inserted line break.
 */
#include "ui/editor/StatusLineFit.h"

#include "ui/look/EmbeddedFonts.h"

namespace korvalin
{

namespace
{
    const juce::Identifier fullTextProperty ("statusLineText");
    const juce::Identifier fittedWidthProperty ("statusLineWidth");
    const juce::String instanceSeparator ("   |   ");

    constexpr float captionHeight = 10.0f;
    constexpr float smallestHeight = 8.0f;

    float textWidth (const juce::String& text, float height)
    {
        return juce::GlyphArrangement::getStringWidth (makeFont (height, Bold), text);
    }
}

FittedStatusLine fitStatusLine (const juce::String& text, int width)
{
    const auto room = static_cast<float> (width);

    if (textWidth (text, captionHeight) <= room)
        return { text, captionHeight };

    const auto separator = text.lastIndexOf (instanceSeparator);

    // Rejects -1 for no separator, and also 0, which would leave the first line empty.
    if (separator > 0)
    {
        const auto state = text.substring (0, separator);
        const auto instances = text.substring (separator + instanceSeparator.length());

        // Tries 10, 9.5, 9, 8.5 and 8; steps of 0.5 are exact in floating point, so 8 itself is
        // tried.
        for (auto height = captionHeight; height >= smallestHeight; height -= 0.5f)
            if (textWidth (state, height) <= room && textWidth (instances, height) <= room)
                return { state + "\n" + instances, height };
    }

    return { text, captionHeight };
}

void showStatusLine (juce::Label& label, const juce::String& text)
{
    const auto width = label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    auto& properties = label.getProperties();

    // Before the first call no width is stored, so the comparison fails and even an empty text is
    // fitted.
    if (properties[fittedWidthProperty] == juce::var (width) && properties[fullTextProperty].toString() == text)
        return;

    properties.set (fullTextProperty, text);
    properties.set (fittedWidthProperty, width);

    const auto fitted = fitStatusLine (text, width);
    label.setFont (makeFont (fitted.fontHeight, Bold));
    label.setText (fitted.text, juce::dontSendNotification);
}

juce::String getStatusLineText (const juce::Label& label)
{
    return label.getProperties()[fullTextProperty].toString();
}

} // namespace korvalin
