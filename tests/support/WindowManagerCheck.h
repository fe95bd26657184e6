#pragma once

#include "CommandRunner.h"

namespace korvalin::test
{

/** True when a window manager manages the display (run-with-display.sh starts one when
    KORVALIN_WINDOW_MANAGER names it). */
bool isWindowManagerRunning();

} // namespace korvalin::test
