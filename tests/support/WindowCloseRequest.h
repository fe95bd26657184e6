#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** Asks the window with that X id (decimal, as xdotool prints it) on the current display to close, as a
    window manager does when the user clicks the close button of its frame: a WM_DELETE_WINDOW message.
    False when the display or the window could not be reached. */
bool requestWindowClose (const juce::String& windowId);

} // namespace korvalin::test
