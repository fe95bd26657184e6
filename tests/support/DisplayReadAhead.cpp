// The framework's display connection is reachable only with its X declarations, which must come before
// its first header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DisplayReadAhead.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <poll.h>

namespace korvalin::test
{

namespace
{
    ::Display* frameworkDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }
}

int readDisplayEventsAhead()
{
    auto* display = frameworkDisplay();

    if (display == nullptr)
        return -1;

    XSync (display, False);
    return XEventsQueued (display, QueuedAlready);
}

bool displayConnectionHasData()
{
    auto* display = frameworkDisplay();

    if (display == nullptr)
        return false;

    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    return ::poll (&connection, 1, 0) > 0;
}

} // namespace korvalin::test
