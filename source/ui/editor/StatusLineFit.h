#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** A status text laid out for a box: the text with the line breaks to draw and the font height to draw it. */
struct FittedStatusLine
{
    juce::String text;
    float fontHeight = 10.0f;
};

/** Fits the editor's status text into a box of `width` pixels: on one line in the caption font where it fits,
    else on two lines broken before the instance count, in the largest size from 10 down to 8 px at which
    both lines fit. A text that fits neither way keeps one line in the caption font for the label to wrap. */
FittedStatusLine fitStatusLine (const juce::String& text, int width);

/** Shows `text` in the status label, fitted to the label's current width; the label keeps the full text so
    that a new size can fit it again (pass the text of `getStatusLineText`). Cheap when nothing changed. */
void showStatusLine (juce::Label& label, const juce::String& text);

/** The full text last given to `showStatusLine`. */
juce::String getStatusLineText (const juce::Label& label);

} // namespace korvalin
