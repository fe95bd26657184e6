#pragma once

#include "platform/net/CancelSignal.h"

#include <string>
#include <vector>

namespace korvalin
{

/** How a host name lookup ended. */
enum class HostLookup { found, notFound, timedOut, cancelled };

/** The numeric addresses of a host name as the system's name service gives them (the hosts file, DNS and
    whatever else the machine is set up for), in its order, each once. A lookup may wait half a minute on a
    name server that does not answer and no call can cut it short, so it runs in a child process of its own
    (the C library's getent), which is ended at once when timeoutMs pass or stop is cancelled: no thread
    is left behind in it. */
HostLookup lookUpHost (const std::string& host, int timeoutMs, const CancelSignal* stop, std::vector<std::string>& addresses);

} // namespace korvalin
