#pragma once

#include <memory>

namespace korvalin
{

/** Keeps one top-level window of this process above another on the display for as long as it lives: a
    dialog above the dialog it was opened from. The window manager, where one runs, is told that the upper
    window belongs to the lower one; the stacking order is also checked whenever the display reports a
    change among its top-level windows and mended when the upper window has fallen below. Both windows are
    native handles of the framework's windows; they may be destroyed before the keeper is. Message thread
    only. */
class WindowAboveKeeper
{
public:
    WindowAboveKeeper (void* upperWindow, void* lowerWindow);
    ~WindowAboveKeeper();

    WindowAboveKeeper (const WindowAboveKeeper&) = delete;
    WindowAboveKeeper& operator= (const WindowAboveKeeper&) = delete;

private:
    struct Connection;
    std::shared_ptr<Connection> connection;
    int fd = -1;
};

/** Whether `upperWindow` stands above `lowerWindow` in the display's stacking order (comparing the
    top-level windows that hold them, such as a window manager's frames). False when either is not shown. */
bool isWindowAbove (void* upperWindow, void* lowerWindow);

} // namespace korvalin
