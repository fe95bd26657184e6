#include "engine/discovery/BridgeDiscovery.h"
#include "support/FakeMdnsResponder.h"
#include "support/FakeSsdpResponder.h"
#include "support/IsolatedNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F (BridgeDiscovery, HundredsOfAnnouncedNamesCannotStretchTheSearch)
{
    // A bridge, then 299 names whose hosts never get an address: each would cost a whole resolve wait.
    std::vector<FakeMdnsService> services { mdnsBridge ("000001", { 127, 0, 0, 21 }) };

    for (int i = 0; i < 299; ++i)
    {
        FakeMdnsService s;
        s.instanceName = "n" + std::to_string (i) + "._hue._tcp.local";   // short, so all fit one answer
        s.hostName = "h" + std::to_string (i) + ".local";
        s.addressesWithBrowse = false;
        services.push_back (s);
    }

    FakeMdnsResponder mdns (services);
    ASSERT_TRUE (mdns.isListening());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto bridges = discoverBridges();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (bridges, (std::vector<BridgeInfo> { { "", "127.0.0.21" } }));
    EXPECT_LT (elapsedMs, 12500.0);   // browsing, at most 4.8 s of resolving, the listening window

    const auto resolved = std::count_if (services.begin(), services.end(), [&] (const FakeMdnsService& s)
                                         { return mdns.countQuestions (DnsType::srv, s.instanceName) > 0; });
    EXPECT_GE (resolved, 1);
    EXPECT_LE (resolved, 8);
}

TEST_F (BridgeDiscovery, ListsOnlyAddressesABridgeCanHave)
{
    const std::array<uint8_t, 4> unusable[] = { { 0, 0, 0, 0 }, { 0, 1, 2, 3 }, { 224, 0, 0, 251 },
                                                { 239, 255, 255, 250 }, { 240, 0, 0, 1 }, { 255, 255, 255, 255 } };
    std::vector<FakeMdnsService> services;
    int n = 0;

    // Each unusable address announced twice: only to a resolve, and with the browse answer.
    for (const bool withBrowse : { false, true })
        for (const auto& address : unusable)
        {
            auto s = mdnsBridge ("0000" + std::to_string (10 + n++), address);
            s.addressesWithBrowse = withBrowse;
            services.push_back (s);
        }

    auto resolvedOnly = mdnsBridge ("000031", { 127, 0, 0, 31 });
    resolvedOnly.addressesWithBrowse = false;
    services.insert (services.begin(), { resolvedOnly, mdnsBridge ("000040", { 192, 168, 1, 40 }) });

    FakeMdnsResponder mdns (services);
    FakeSsdpResponder thisHost (FakeSsdpResponder::bridgeReply ("http://0.0.0.0:80/description.xml", "001788FFFE000012"), "127.0.0.12");
    FakeSsdpResponder broadcast (FakeSsdpResponder::bridgeReply ("http://255.255.255.255/description.xml", ""), "127.0.0.13", 100);
    ASSERT_TRUE (mdns.isListening());
    ASSERT_TRUE (thisHost.isListening());
    ASSERT_TRUE (broadcast.isListening());

    const std::vector<BridgeInfo> expected {
        { "", "127.0.0.31" },                  // a good address from a resolve
        { "", "192.168.1.40" },                // and one from a browse answer
        { "001788FFFE000012", "127.0.0.12" },  // an unusable LOCATION host leaves the sender's address
        { "", "127.0.0.13" },
    };
    EXPECT_EQ (discoverBridges(), expected);
}
