#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** Makes every slider and combo box in `root` (itself included) pass the mouse wheel on to what holds it,
    so that the wheel scrolls a dialog that scrolls and changes no setting in any dialog: a dialog can scroll
    on one screen and not on another, and the wheel should do the same thing in both. Message thread only. */
void leaveTheWheelToTheDialog (juce::Component& root);

} // namespace korvalin
