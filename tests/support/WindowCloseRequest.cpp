/*
 * Opens its own short-lived connection to the X server, sends the window one close message and
 * disconnects. The window's program decides how to respond, so success doesn't mean that the
 * window has closed.
 */
#include "WindowCloseRequest.h"

#include <X11/Xlib.h>

namespace korvalin::test
{

bool requestWindowClose (const juce::String& windowId)
{
    // Text that isn't a number gives 0, which is refused below.
    const auto window = static_cast<Window> (windowId.getLargeIntValue());
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr || window == 0)
    {
        if (display != nullptr)
            XCloseDisplay (display);

        return false;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;

    const bool sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    // Pushes the event out and waits for the server to process it before the connection closes.
    XSync (display, False);
    XCloseDisplay (display);
    return sent;
}

} // namespace korvalin::test
