#include "engine/BridgeDiscovery.h"
#include "support/FakeMdnsResponder.h"
#include "support/FakeSsdpResponder.h"
#include "support/IsolatedNetwork.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::test;

namespace korvalin
{
// Found by argument-dependent lookup from inside std::vector's comparison and GoogleTest's printer.
static bool operator== (const BridgeInfo& a, const BridgeInfo& b) { return a.id == b.id && a.ip == b.ip; }
static void PrintTo (const BridgeInfo& b, std::ostream* os) { *os << "{id \"" << b.id << "\", ip \"" << b.ip << "\"}"; }
} // namespace korvalin

namespace
{
FakeMdnsService mdnsBridge (const std::string& id, std::array<uint8_t, 4> address)
{
    FakeMdnsService s;
    s.instanceName = "Philips Hue - " + id + "._hue._tcp.local";
    s.hostName = "hue-" + id + ".local";
    s.addresses = { address };
    s.bridgeId = "001788fffe" + id;
    return s;
}

class BridgeDiscovery : public IsolatedNetworkTest {};
} // namespace

TEST_F (BridgeDiscovery, AnEmptyNetworkGivesAnEmptyListAfterTheWholeSearch)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto bridges = discoverBridges();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_TRUE (bridges.empty());
    EXPECT_GE (elapsedMs, 5450.0);   // 2.5 s of browsing and the 3 s listening window
    EXPECT_LT (elapsedMs, 9000.0);
}

TEST_F (BridgeDiscovery, ListsMdnsFindsFirstThenSsdpFindsEachAddressOnce)
{
    // mDNS: a bridge on 127.0.0.7 (which also answers SSDP) and two whose addresses are only
    // announced (nothing is ever sent to them).
    FakeMdnsResponder mdns ({ mdnsBridge ("000007", { 127, 0, 0, 7 }),
                              mdnsBridge ("000009", { 192, 168, 1, 9 }),
                              mdnsBridge ("000010", { 192, 168, 1, 10 }) });
    ASSERT_TRUE (mdns.isListening());

    // SSDP replies, each from an address of its own, spaced so that they arrive in this order.
    FakeSsdpResponder both (FakeSsdpResponder::bridgeReply ("http://127.0.0.7:80/description.xml", "001788FFFE000007"), "127.0.0.7");
    FakeSsdpResponder located (FakeSsdpResponder::bridgeReply ("http://192.168.1.5:80/description.xml", "001788FFFE000005"), "127.0.0.3", 100);
    FakeSsdpResponder printer ("HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.4:631/printer.xml\r\nSERVER: CUPS/2.4 UPnP/1.0\r\nST: upnp:rootdevice\r\n\r\n",
                               "127.0.0.4", 200);
    FakeSsdpResponder unlocated ("HTTP/1.1 200 OK\r\nSERVER: LINUX UPNP/1.0 IPBRIDGE/1.60.0\r\nHUE-BRIDGEID:  001788FFFE000006 \r\n\r\n",
                                 "127.0.0.6", 400);
    FakeSsdpResponder sameLocation (FakeSsdpResponder::bridgeReply ("http://192.168.1.5/description.xml", "001788FFFE000008"), "127.0.0.8", 700);
    FakeSsdpResponder late (FakeSsdpResponder::bridgeReply ("", ""), "127.0.0.9", 2000);

    for (auto* responder : { &both, &located, &printer, &unlocated, &sameLocation, &late })
        ASSERT_TRUE (responder->isListening());

    const auto bridges = discoverBridges();

    const std::vector<BridgeInfo> expected {
        { "", "127.0.0.7" },                   // found by both: listed once, as an mDNS find
        { "", "192.168.1.10" },                // mDNS finds in ascending text order
        { "", "192.168.1.9" },
        { "001788FFFE000005", "192.168.1.5" }, // LOCATION's host, whatever the sender
        { "001788FFFE000006", "127.0.0.6" },   // no LOCATION: the sender; the id header in capitals
        { "", "127.0.0.9" },                   // late in the window, without an id
    };
    EXPECT_EQ (bridges, expected);

    // Each device heard exactly one search: the 94 bytes, once.
    const auto request = makeSsdpSearchRequest();
    const std::string search (static_cast<const char*> (request.getData()), request.getSize());

    for (auto* responder : { &both, &located, &printer, &unlocated, &sameLocation, &late })
        EXPECT_EQ (responder->receivedSearches(), std::vector<std::string> { search });
}
