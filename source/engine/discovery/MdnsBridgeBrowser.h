#pragma once

#include "platform/net/MdnsQuerier.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvalin
{

/** What the browse and resolve callbacks collect, on the querier's threads, for one browse. */
struct MdnsBrowseContext
{
    std::mutex mutex;
    std::set<std::string> addresses;          // dotted IPv4 texts, ascending by text, no duplicates
    std::vector<std::string> instanceNames;   // in arrival order, duplicates kept
};

/** One resolve's link to its browse and the event its callback signals. */
struct MdnsResolveContext
{
    MdnsBrowseContext* browseContext = nullptr;
    juce::WaitableEvent* resolved = nullptr;
};

/** Browses for "_hue._tcp.local" for 2.5 s, resolves the instances found (at most 1.2 s each, at
    most 8 names and 4.8 s in all) and returns the IPv4 addresses seen that a bridge can have,
    ascending by text. Blocks its thread throughout; DiscoveryCancellation ends every wait early.
*/
std::vector<juce::String> browseMdnsBridges();

/** The browse callback: PTR targets become instance names, A records addresses. */
void onMdnsBrowseRecord (MdnsStatus status, MdnsBrowseContext* context, std::unique_ptr<MdnsRecordList> records);

/** The resolve callback: a resolved instance's address is added; the event is signalled in
    every case, so the waiting thread moves on at once.
*/
void onMdnsResolved (MdnsStatus status, MdnsResolveContext* context, std::unique_ptr<MdnsServiceInstance> instance);

/** Adds an address (octets in network order) to the context as dotted text, unless no bridge can
    have it (isUsableBridgeAddress). */
void addMdnsAddress (MdnsBrowseContext& context, const std::array<uint8_t, 4>& address);

} // namespace korvalin
