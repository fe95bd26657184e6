#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** Keeps a dialog window above the window of the component it was opened from until the dialog is
    deleted, so that clicking the blocked window behind it cannot hide it. Both must be on the desktop
    (shown); otherwise nothing happens. Message thread only. */
void keepAboveOpener (juce::Component& dialog, juce::Component& openedFrom);

} // namespace korvalin
