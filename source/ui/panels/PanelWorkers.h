#pragma once

#include "platform/net/CancelSignal.h"

#include <functional>

namespace korvalin
{

/** The short-lived worker threads of the dialog panels. Nothing waits for a worker when its panel closes,
    but the framework's shutdown (when the program ends or the last plug-in instance goes) waits until every
    worker has returned, so none runs on in an unloaded module; from then on nothing more is posted to the
    message thread, and pauses, bridge searches and the bridge requests that watch getShutdownSignal() end
    early, so that closing is never held up by the network. */
namespace PanelWorkers
{
    /** Runs job on a new thread of normal priority, deleted when job returns; false when no thread could
        start (job is then not run). Call on the message thread. */
    bool launch (std::function<void()> job);

    /** Hands call to the message thread; dropped once shutdown has begun. The call must check for itself
        that what it reaches still exists. */
    void post (std::function<void()> call);

    /** Sleeps for up to milliseconds; false when it ended early because shutdown began. */
    bool pause (int milliseconds);

    /** True from the start of the framework's shutdown until the next launch. */
    bool isShuttingDown();

    /** Cancelled, like isShuttingDown(), from the start of the framework's shutdown until the next launch:
        the stop for the network requests of the workers. */
    const CancelSignal& getShutdownSignal();
}

} // namespace korvalin
