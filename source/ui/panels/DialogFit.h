#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** Room a dialog's window frame may take around its content. What the window manager draws is not known
    before the window is shown, so this allows for a tall title bar above and thin borders elsewhere. */
juce::BorderSize<int> getDialogFrameAllowance();

/** The usable area (without panels and docks) of the display that shows `near`, or of the main display
    when `near` is not on screen. */
juce::Rectangle<int> getUsableDisplayArea (const juce::Component* near);

/** The largest content size (at 0, 0) a dialog can have and still fit `usableArea` with its frame. */
juce::Rectangle<int> getLargestDialogContent (juce::Rectangle<int> usableArea);

/** A dialog's content bounds shrunk to at most the largest content and moved, where needed, so that the
    window with its frame (the allowance, or the frame the window manager reported) lies inside `usableArea`;
    bounds that fit are returned as they are. */
juce::Rectangle<int> fitDialogContentBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<int> usableArea,
                                             juce::BorderSize<int> frame = getDialogFrameAllowance());

/** Some window managers put a new window's frame, not its content, where the content was asked to go, which
    can push the content past the bottom of the screen. Once the window manager has reported the frame of a
    newly shown dialog, the dialog is moved back inside the usable area if it sticks out. */
void keepInsideUsableAreaOnceFramed (juce::Component& dialog);

} // namespace korvalin
