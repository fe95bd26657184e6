#pragma once

#include "engine/bridge/HttpsClient.h"

namespace korvalin::test
{

/** The longest that closing, unloading or Disconnect may take beyond what a test lets it wait for. Half of
    a host name lookup's time-out, the shortest wait that a request or the light stream could impose: a
    close that waits one out fails, whatever the machine's speed, while a busy machine that is merely
    slow to tear the program down has room. */
inline constexpr double closeBoundMs = HttpsClientSettings::resolveTimeoutMs / 2.0;

} // namespace korvalin::test
