#include "WindowManagerCheck.h"

namespace korvalin::test
{

bool isWindowManagerRunning()
{
    // A window manager names its check window on the root once it manages the screen.
    return runCommand ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");
}

} // namespace korvalin::test
