#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** Lets Escape close `dialog` from its text fields too, which would otherwise keep the key for themselves;
    an edit still open in a slider's value box is dropped, never confirmed. Lasts as long as the dialog.
    Message thread only. */
void closeOnEscapeFromTextFields (juce::DialogWindow& dialog);

} // namespace korvalin
