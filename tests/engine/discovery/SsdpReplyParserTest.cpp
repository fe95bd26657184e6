/*
 * Feeds literal SSDP replies to parseSsdpReply and checks which are accepted as a bridge, which
 * address is reported and which id is read. Table rows go through a small helper that supplies a
 * fixed sender address, so seeing that address in a result means the LOCATION header was not used.
 * The remaining tests pin the strict dotted IPv4 check and the exact bytes of the search request.
 */
#include "engine/discovery/BridgeDiscovery.h"
#include "engine/discovery/SsdpReplyParser.h"
#include "platform/net/HostAddress.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvalin;

namespace
{
// The size is passed explicitly, so a zero byte inside the text reaches the parser with what
// follows it. The default sender appears in no LOCATION row, which makes the fallback
// distinguishable from a parsed host.
std::optional<BridgeInfo> parse (const std::string& reply, const juce::String& sender = "10.0.0.77")
{
    return parseSsdpReply (reply.data(), reply.size(), sender);
}

// Carries a marker that gets a reply accepted. Rows about the address or id need it, because
// without a marker there would be no bridge to inspect.
const std::string bridgeServer = "SERVER: Linux/3.14.0 UPnP/1.0 IpBridge/1.60.0\r\n";
} // namespace

TEST (SsdpReplyParser, TakesTheAddressFromTheLocationUrl)
{
    struct Case
    {
        const char* what;
        std::string reply;
        const char* ip;
    };

    const Case cases[] = {
        { "host, port and path", "LOCATION: http://192.168.1.5:80/description.xml\r\n" + bridgeServer, "192.168.1.5" },
        { "host and path", "LOCATION: http://192.168.1.5/description.xml\r\n" + bridgeServer, "192.168.1.5" },
        { "host only, last line", bridgeServer + "LOCATION: http://192.168.1.5", "192.168.1.5" },
        { "blanks around the host", "LOCATION: http:// 192.168.1.5 :80/x\r\n" + bridgeServer, "192.168.1.5" },
        { "header in lower case", "location:https://192.168.1.6:443/x\r\n" + bridgeServer, "192.168.1.6" },
        { "no ://", "LOCATION: 192.168.1.5:80/description.xml\r\n" + bridgeServer, "10.0.0.77" },
        { "no LOCATION", bridgeServer, "10.0.0.77" },
        { ":// on a later line only", "LOCATION: none\r\nX: http://192.168.1.5/\r\n" + bridgeServer, "10.0.0.77" },
        { "empty host", "LOCATION: http:///description.xml\r\n" + bridgeServer, "10.0.0.77" },
        { "a host name", "LOCATION: http://bridge.example.com/x\r\n" + bridgeServer, "10.0.0.77" },
        { "a user before the host", "LOCATION: http://evil@192.168.1.5/x\r\n" + bridgeServer, "10.0.0.77" },
        { "a query after the host", "LOCATION: http://192.168.1.5?x=1\r\n" + bridgeServer, "10.0.0.77" },
        { "an octet over 255", "LOCATION: http://192.168.1.256/x\r\n" + bridgeServer, "10.0.0.77" },
        { "three octets", "LOCATION: http://192.168.1/x\r\n" + bridgeServer, "10.0.0.77" },
        { "an IPv6 host", "LOCATION: http://[fe80::1]:80/x\r\n" + bridgeServer, "10.0.0.77" },
        { "this host", "LOCATION: http://0.0.0.0:80/x\r\n" + bridgeServer, "10.0.0.77" },
        { "the broadcast address", "LOCATION: http://255.255.255.255/x\r\n" + bridgeServer, "10.0.0.77" },
        { "a multicast group", "LOCATION: http://224.0.0.251/x\r\n" + bridgeServer, "10.0.0.77" },
        { "a reserved address", "LOCATION: http://240.0.0.1/x\r\n" + bridgeServer, "10.0.0.77" },
        { "loopback", "LOCATION: http://127.0.0.5/x\r\n" + bridgeServer, "127.0.0.5" },
    };

    for (const auto& c : cases)
    {
        const auto bridge = parse (c.reply);
        ASSERT_TRUE (bridge.has_value()) << c.what;
        EXPECT_EQ (bridge->ip, c.ip) << c.what;
    }
}

TEST (SsdpReplyParser, AcceptsOnlyRepliesThatNameABridge)
{
    struct Case
    {
        std::string reply;
        bool accepted;
    };

    // A marker counts in any letter case and on any header, but its spelling must match: "Ip
    // Bridge" with a space is refused. The length of 40 in the last row carries the string past
    // its zero byte far enough to include the marker; built from the literal alone it would stop
    // after 17 characters.
    const Case cases[] = {
        { "SERVER: Linux UPnP/1.0 IpBridge/1.60\r\n", true },
        { "SERVER: LINUX UPNP/1.0 IPBRIDGE/1.60\r\n", true },
        { "SERVER: ipbridge\r\n", true },
        { "HUE-BRIDGEID: 001788FFFE1A2B3C\r\n", true },
        { "x-note: the hue-bridgeid marker alone\r\n", true },
        { "HTTP/1.1 200 OK\r\nSERVER: Linux/5.10 UPnP/1.0 MediaServer/2.0\r\nLOCATION: http://192.168.1.7:8200/rootDesc.xml\r\n", false },
        { "Ip Bridge, hue bridgeid", false },
        { "", false },
        { std::string ("HTTP/1.1 200 OK\r\n\0SERVER: IpBridge/1.60\r\n", 40), false },   // the reply ends at its zero byte
    };

    for (const auto& c : cases)
        EXPECT_EQ (parse (c.reply).has_value(), c.accepted) << c.reply;

    EXPECT_FALSE (parseSsdpReply (nullptr, 10, "10.0.0.1").has_value());
}

TEST (SsdpReplyParser, ReadsTheBridgeIdHeader)
{
    struct Case
    {
        std::string reply;
        const char* id;
    };

    // Blanks and tabs around the id are trimmed and its letter case is kept. A missing or empty id
    // does not reject the reply.
    const Case cases[] = {
        { bridgeServer + "hue-bridgeid: 001788FFFE1A2B3C\r\n", "001788FFFE1A2B3C" },
        { bridgeServer + "HUE-BRIDGEID:001788FFFE1A2B3C\r\n", "001788FFFE1A2B3C" },
        { bridgeServer + "Hue-BridgeId: \t 001788fffe1a2b3c  \r\nST: x\r\n", "001788fffe1a2b3c" },
        { bridgeServer + "hue-bridgeid: 001788FFFE1A2B3C", "001788FFFE1A2B3C" },
        { bridgeServer + "hue-bridgeid:\r\n", "" },
        { bridgeServer, "" },
        { bridgeServer + "hue-bridgeid: caf\xc3\xa9\xff\r\n", "caf\xc3\xa9\xef\xbf\xbd" },   // a stray byte becomes U+FFFD
    };

    for (const auto& c : cases)
    {
        const auto bridge = parse (c.reply);
        ASSERT_TRUE (bridge.has_value()) << c.reply;
        EXPECT_EQ (bridge->id, juce::String::fromUTF8 (c.id)) << c.reply;
    }
}

TEST (SsdpReplyParser, KeepsAnEmptySenderWhenNothingElseNamesTheAddress)
{
    // Acceptance depends on the marker, not on having an address, so a bridge can come back with
    // an empty ip.
    const auto bridge = parse (bridgeServer, "");
    ASSERT_TRUE (bridge.has_value());
    EXPECT_TRUE (bridge->ip.isEmpty());
}

TEST (SsdpReplyParser, RecognisesDottedIpv4Addresses)
{
    for (const auto* text : { "0.0.0.0", "192.168.1.10", "255.255.255.255", "10.0.0.1" })
        EXPECT_TRUE (isDottedIpv4Address (text)) << text;

    for (const auto* text : { "", "1.2.3", "1.2.3.4.5", "1.2.3.256", "01.2.3.4", "1.2.3.4 ", " 1.2.3.4", "1..3.4",
                              "1.2.3.4.", "a.b.c.d", "1234.1.1.1", "1.2.3.-4", "0x1.2.3.4" })
        EXPECT_FALSE (isDottedIpv4Address (text)) << text;
}

TEST (SsdpSearchRequest, IsTheNinetyFourByteSearchForEverything)
{
    const auto request = makeSsdpSearchRequest();
    // The size is checked on its own because a text comparison could miss an extra byte such as a
    // string terminator.
    ASSERT_EQ (request.getSize(), 94u);
    EXPECT_EQ (request.toString(), "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ssdp:all\r\n\r\n");
}
