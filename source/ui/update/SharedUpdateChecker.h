#pragma once

#include "ui/update/UpdateChecker.h"

namespace korvalin
{

/** The process's one update checker and its one check. */
namespace SharedUpdateChecker
{
    /** The checker, made on first use with the configured addresses (the service's base address replaced
        by UpdateService::baseUrlVariable when set). It lives until the framework's shutdown (when the
        program ends or the plug-in module is unloaded), which ends a check still under way at once,
        whatever it waits for, and its thread with it. Message thread. */
    UpdateChecker& get();

    /** The checker, after starting its check the first time this is called in the process; called when an
        editor opens, so neither a plug-in scan nor the audio thread ever starts a check. Message thread. */
    UpdateChecker& startCheckOnce();
}

} // namespace korvalin
