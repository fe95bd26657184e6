#include "engine/discovery/SsdpReplyParser.h"
#include "platform/net/HostAddress.h"

#include <cstddef>
#include <cstdint>

// Any datagram from the network: no crash, no read outside it, and an address taken from the
// reply is always a plain dotted IPv4 address.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bridge = korvalin::parseSsdpReply (reinterpret_cast<const char*> (data), size, "10.0.0.1");

    if (bridge && bridge->ip != "10.0.0.1" && ! korvalin::isDottedIpv4Address (bridge->ip.toStdString()))
        __builtin_trap();

    return 0;
}
