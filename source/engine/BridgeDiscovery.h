#pragma once

#include "BridgeInfo.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace korvalin
{

/** Finds bridges on the local network: first by mDNS (browseMdnsBridges), then by one SSDP
    search with a 3 s listening window. mDNS finds come first, then SSDP finds in arrival order;
    each address appears once. Blocks its thread for 5.5 s or more; failures only mean fewer finds.
*/
std::vector<BridgeInfo> discoverBridges();

/** The 94-byte SSDP search for every device and service, without a terminating zero. */
juce::MemoryBlock makeSsdpSearchRequest();

} // namespace korvalin
