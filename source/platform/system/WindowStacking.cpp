#include "platform/system/WindowStacking.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvalin
{

namespace
{
    ::Window toWindow (void* handle)
    {
        return static_cast<::Window> (reinterpret_cast<std::uintptr_t> (handle));
    }

    struct DisplayCloser
    {
        void operator() (Display* display) const { XCloseDisplay (display); }
    };

    using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

    int ignoreError (Display*, XErrorEvent*) { return 0; }

    /** Either window may have been destroyed by the framework meanwhile: the errors that requests about it
        cause are dropped instead of reaching the process's handler. The handler is process-wide, so the
        requests are flushed before it is put back. */
    class ErrorTrap
    {
    public:
        explicit ErrorTrap (Display* displayToSync)
            : display (displayToSync), previous (XSetErrorHandler (ignoreError)) {}

        ~ErrorTrap()
        {
            XSync (display, False);
            XSetErrorHandler (previous);
        }

        ErrorTrap (const ErrorTrap&) = delete;
        ErrorTrap& operator= (const ErrorTrap&) = delete;

    private:
        Display* display;
        XErrorHandler previous;
    };

    /** The ancestor of `window` that is a child of the root (a window manager's frame, or the window itself
        where none reparents it); 0 when the window does not exist. */
    ::Window findTopLevel (Display* display, ::Window window)
    {
        const auto root = DefaultRootWindow (display);

        for (int depth = 0; depth < 64 && window != 0; ++depth)
        {
            ::Window rootReturn = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &rootReturn, &parent, &children, &count) == 0)
                return 0;

            if (children != nullptr)
                XFree (children);

            if (parent == root || parent == 0)
                return window;

            window = parent;
        }

        return 0;
    }

    bool isViewable (Display* display, ::Window window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    /** Where a top-level window stands among the root's children, counted from the bottom; -1 if not there. */
    int stackingIndex (const std::vector<::Window>& bottomToTop, ::Window window)
    {
        const auto found = std::find (bottomToTop.begin(), bottomToTop.end(), window);
        return found == bottomToTop.end() ? -1 : static_cast<int> (found - bottomToTop.begin());
    }

    std::vector<::Window> rootChildrenBottomToTop (Display* display)
    {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        std::vector<::Window> result;

        if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count) != 0
            && children != nullptr)
        {
            result.assign (children, children + count);
            XFree (children);
        }

        return result;
    }

    /** 1 when `upper` stands above `lower`, 0 when below, -1 when either is gone, hidden or they share a frame. */
    int compareStacking (Display* display, ::Window upper, ::Window lower)
    {
        const auto upperTop = findTopLevel (display, upper);
        const auto lowerTop = findTopLevel (display, lower);

        if (upperTop == 0 || lowerTop == 0 || upperTop == lowerTop
            || ! isViewable (display, upper) || ! isViewable (display, lower))
            return -1;

        const auto order = rootChildrenBottomToTop (display);
        const auto upperIndex = stackingIndex (order, upperTop);
        const auto lowerIndex = stackingIndex (order, lowerTop);

        if (upperIndex < 0 || lowerIndex < 0)
            return -1;

        return upperIndex > lowerIndex ? 1 : 0;
    }
}

//==============================================================================
struct WindowAboveKeeper::Connection
{
    Connection (::Window upperWindow, ::Window lowerWindow)
        : display (XOpenDisplay (nullptr)), upper (upperWindow), lower (lowerWindow)
    {
        if (display == nullptr)
            return;

        ErrorTrap trap (display.get());
        XSetTransientForHint (display.get(), upper, lower);
        XSelectInput (display.get(), DefaultRootWindow (display.get()), SubstructureNotifyMask);
    }

    void handleEvents()
    {
        bool stackingMayHaveChanged = false;

        while (XPending (display.get()) > 0)
        {
            XEvent event {};
            XNextEvent (display.get(), &event);
            stackingMayHaveChanged = stackingMayHaveChanged || event.type == ConfigureNotify
                                  || event.type == MapNotify || event.type == ReparentNotify
                                  || event.type == CirculateNotify;
        }

        if (stackingMayHaveChanged)
            keepAbove();
    }

    void keepAbove()
    {
        ErrorTrap trap (display.get());

        if (compareStacking (display.get(), upper, lower) != 0)
            return;

        const auto upperTop = findTopLevel (display.get(), upper);

        if (upperTop == upper)
        {
            // No window manager frames the window: restack it directly, just above the lower window.
            XWindowChanges changes {};
            changes.sibling = findTopLevel (display.get(), lower);
            changes.stack_mode = Above;
            XConfigureWindow (display.get(), upper, CWSibling | CWStackMode, &changes);
        }
        else
        {
            // A window manager owns the frames: ask it to restack, as a pager would.
            XEvent request {};
            request.xclient.type = ClientMessage;
            request.xclient.send_event = True;
            request.xclient.window = upper;
            request.xclient.message_type = XInternAtom (display.get(), "_NET_RESTACK_WINDOW", False);
            request.xclient.format = 32;
            request.xclient.data.l[0] = 2;
            request.xclient.data.l[1] = static_cast<long> (lower);
            request.xclient.data.l[2] = Above;
            XSendEvent (display.get(), DefaultRootWindow (display.get()), False,
                        SubstructureRedirectMask | SubstructureNotifyMask, &request);
        }

        XFlush (display.get());
    }

    DisplayConnection display;
    ::Window upper = 0, lower = 0;
};

WindowAboveKeeper::WindowAboveKeeper (void* upperWindow, void* lowerWindow)
    : connection (std::make_shared<Connection> (toWindow (upperWindow), toWindow (lowerWindow)))
{
    if (connection->display == nullptr)
        return;

    // The event loop may still call a callback it collected before this keeper went (another callback of the
    // same round may close the dialog), so the callback holds the connection only weakly.
    fd = ConnectionNumber (connection->display.get());
    juce::LinuxEventLoop::registerFdCallback (fd, [weak = std::weak_ptr<Connection> (connection)] (int)
    {
        if (const auto alive = weak.lock())
            alive->handleEvents();
    });
    connection->keepAbove();
}

WindowAboveKeeper::~WindowAboveKeeper()
{
    if (fd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (fd);
}

bool isWindowAbove (void* upperWindow, void* lowerWindow)
{
    DisplayConnection display (XOpenDisplay (nullptr));

    if (display == nullptr)
        return false;

    ErrorTrap trap (display.get());
    return compareStacking (display.get(), toWindow (upperWindow), toWindow (lowerWindow)) == 1;
}

} // namespace korvalin
