#pragma once

#include "engine/discovery/BridgeInfo.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace korvalin
{

/** Reads one SSDP reply (the bytes of one datagram) from the given sender.

    Gives nothing unless the reply names a bridge: "IpBridge" or "hue-bridgeid" anywhere, in
    any case. Otherwise the bridge is at the host of the LOCATION URL when that host is a dotted
    IPv4 address a bridge can have (isUsableBridgeAddress), else at the sender's address (which may
    leave the ip empty); its id is the value of the hue-bridgeid header, or empty. The reply ends at
    its first zero byte.
*/
std::optional<BridgeInfo> parseSsdpReply (const char* bytes, size_t size, const juce::String& senderIp);

} // namespace korvalin
