#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** Runs a short command to its end and returns what it printed, or an empty string when it failed. */
juce::String runCommand (const juce::StringArray& arguments);

/** True when a window manager manages the display (run-with-display.sh starts one when
    KORVALIN_WINDOW_MANAGER names it). */
bool isWindowManagerRunning();

} // namespace korvalin::test
