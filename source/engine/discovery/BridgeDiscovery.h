#pragma once

#include "engine/discovery/BridgeInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace korvalin
{

/** Finds bridges on the local network: first by mDNS (browseMdnsBridges), then by one SSDP
    search with a 3 s listening window. mDNS finds come first, then SSDP finds in arrival order;
    each address appears once, and only addresses a bridge can have (isUsableBridgeAddress) appear.
    Blocks its thread for 5.5 s or more, and for no more than about 11 s whatever the network sends;
    failures only mean fewer finds. DiscoveryCancellation ends it early with what it found so far.
*/
std::vector<BridgeInfo> discoverBridges();

/** The 94-byte SSDP search for every device and service, without a terminating zero. */
juce::MemoryBlock makeSsdpSearchRequest();

} // namespace korvalin
