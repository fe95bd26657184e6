// The framework's display connection is reachable only with its X declarations, which must come before
// its first header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/system/DisplayEventDrain.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The entry through which a plug-in host tells the framework that one of its descriptors has data.
#include <juce_events/native/juce_EventLoopInternal_linux.h>

namespace korvalin
{

namespace
{
    // About one frame: a click never waits much longer than a repaint would.
    constexpr int checkIntervalMilliseconds = 10;
}

DisplayEventDrain::DisplayEventDrain()
{
    startTimer (checkIntervalMilliseconds);
}

DisplayEventDrain::~DisplayEventDrain()
{
    stopTimer();
}

void DisplayEventDrain::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    // Only the events already read: reading the connection here would itself take events from it unannounced.
    if (display == nullptr || XEventsQueued (display, QueuedAlready) == 0)
        return;

    // The framework's own reader for the connection, which takes the queue until it is empty. An event it
    // handles may end the last holder, and this with it: nothing follows the call.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

} // namespace korvalin
