#pragma once

#include "platform/net/CancelSignal.h"

#include <string>
#include <vector>

namespace korvalin
{

/** How a host name lookup ended. */
enum class HostLookup
{
    found,
    notFound,   // the name service has no address for the name
    timedOut,
    cancelled,
    failed      // the lookup could not run (no pipe or process could be made) or its output could not be read
};

/** Whether the text is a numeric IPv4 or IPv6 address (an IPv6 one with or without its scope), which needs
    no lookup. */
bool isNumericHostAddress (const std::string& text);

/** The numeric addresses of a host name as the system's name service gives them (the hosts file, DNS and
    whatever else the machine is set up for), in its order, each once. A lookup may wait half a minute on a
    name server that does not answer and no call can cut it short, so it runs in a child process of its own
    (the C library's getent), which is ended at once when timeoutMs pass, stop is cancelled or its output
    cannot be read: no thread is left behind in it. Addresses keep their scope (fe80::1%2). */
HostLookup lookUpHost (const std::string& host, int timeoutMs, const CancelSignal* stop, std::vector<std::string>& addresses);

} // namespace korvalin
