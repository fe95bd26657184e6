#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace korvalin
{

using OpenDialogs = std::vector<juce::Component::SafePointer<juce::DialogWindow>>;

/** Opens a panel in a modal but asynchronous window with the native title bar, sized to the panel and
    centred; the window deletes itself (and the panel) when closed. A panel larger than the usable area of
    the display is shown in a scrolling view that fits it. In every dialog the mouse wheel moves no slider
    or combo box (it scrolls the view, where there is one), and Escape closes the window from any control,
    text fields included. When `openedFrom` is given (a component of another dialog), the new window stays
    above that dialog's window. The window is added to `openDialogs`, from which the ones already closed are
    dropped. Message thread only. */
juce::DialogWindow* launchPanelDialog (const juce::String& title, std::unique_ptr<juce::Component> panel,
                                       OpenDialogs& openDialogs, juce::Component* openedFrom = nullptr);

} // namespace korvalin
