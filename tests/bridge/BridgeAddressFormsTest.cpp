#include "engine/bridge/BridgeRequests.h"
#include "engine/bridge/DtlsStreamer.h"
#include "engine/bridge/HttpsClient.h"
#include "engine/bridge/HueStreamEncoder.h"
#include "support/FakeBridgeFixture.h"
#include "support/Ipv6Relay.h"
#include "support/ScopedLinkLocalLoopback.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <net/if.h>

namespace korvalin
{
namespace
{

// The requests and the stream to one bridge address: both reach the bridge, or both refuse it.
class BridgeAddressForms : public test::FakeBridgeFixture
{
protected:
    BridgeSettings settingsFor (const juce::String& host) const
    {
        auto settings = bridge.makeStreamSettings();
        settings.bridgeIp = host;
        return settings;
    }

    bool sendStart (const BridgeSettings& settings, juce::String& error) const
    {
        return httpsPut (settings.bridgeIp, entertainmentConfigurationPath (settings.entertainmentConfigId),
                         settings.username, BridgeRequest::startStreamBody, error);
    }

    juce::MemoryBlock packet (const BridgeSettings& settings) const
    {
        LightRecord lights[maxChannels] {};
        return encodeHueStream (1, settings.entertainmentConfigId, lights, settings.channelCount);
    }
};

// A link-local address is dialled on the interface its zone names; without the zone it cannot be dialled at all.
TEST_F (BridgeAddressForms, TheRequestsAndTheStreamBothReachABridgeAtAScopedLinkLocalAddress)
{
    test::ScopedLinkLocalLoopback linkLocal;
    ASSERT_TRUE (linkLocal.getProblem().empty()) << linkLocal.getProblem();

    test::Ipv6Relay relay;
    ASSERT_TRUE (relay.start ("fe80::1%lo", 443, 2100));
    ASSERT_TRUE (bridge.startDtls());

    const auto loopbackIndex = juce::String (static_cast<int> (::if_nametoindex ("lo")));
    int sessions = 0;

    for (const auto& host : { juce::String ("fe80::1%lo"), juce::String ("[fe80::1%lo]"), "fe80::1%" + loopbackIndex })
    {
        SCOPED_TRACE (host);
        const auto settings = settingsFor (host);

        juce::String error;
        ASSERT_TRUE (sendStart (settings, error)) << error;
        ASSERT_FALSE (bridge.getRequests().empty());
        EXPECT_EQ (bridge.getRequests().back().getHeader ("Host"), "[fe80::1]");
        EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "start");

        DtlsStreamer streamer;
        ASSERT_TRUE (streamer.start (settings));
        ASSERT_TRUE (test::waitFor ([&] { return streamer.isConnected(); }, 5000)) << "no handshake";
        ++sessions;
        EXPECT_TRUE (bridge.getStream().waitForHandshakes (sessions, 2000));

        streamer.post (packet (settings));
        EXPECT_TRUE (bridge.getStream().waitForPackets (static_cast<size_t> (sessions), 2000));
    }

    // Everything came in at the link-local address, none of it at 127.0.0.1 directly.
    EXPECT_EQ (relay.getTcpConnectionCount(), 3);
    EXPECT_GT (relay.getUdpDatagramCount(), 0);
}

// Each of these reaches 127.0.0.1 through the C library's older number forms, which nobody reads as that.
TEST_F (BridgeAddressForms, OlderNumberFormsAreRefusedByTheRequestsAndTheStreamBeforeAnythingIsSent)
{
    struct RefusedCase
    {
        const char* host;
        const char* reason;
    };

    const RefusedCase cases[] = {
        { "127.0.0.001", "an IPv4 address is written without leading zeros" },
        { "127.000.000.001", "an IPv4 address is written without leading zeros" },
        { "0177.0.0.1", "an IPv4 address is written without leading zeros" },
        { "127.1", "an IPv4 address is four decimal numbers from 0 to 255" },
        { "127.0.1", "an IPv4 address is four decimal numbers from 0 to 255" },
        { "0x7f.1", "an IPv4 address is four decimal numbers from 0 to 255" },
        { "0x7f000001", "an IPv4 address is four decimal numbers from 0 to 255" },
        { "2130706433", "an IPv4 address is four decimal numbers from 0 to 255" },
    };

    bridge.getStream().setSilent (true);  // keeps every datagram that arrives
    ASSERT_TRUE (bridge.startDtls());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        const auto settings = settingsFor (c.host);

        juce::String error;
        EXPECT_FALSE (sendStart (settings, error));
        EXPECT_EQ (error, "cannot reach bridge at " + juce::String (c.host) + " (" + c.reason + ")");

        juce::String response, getError;
        EXPECT_FALSE (httpsGet (c.host, BridgeRequest::areasPath, settings.username, response, getError));
        EXPECT_EQ (getError, error);

        // The worker dials before anything else it does, so once stop has joined it, whatever it sent is
        // already in the bridge's socket.
        DtlsStreamer streamer;
        ASSERT_TRUE (streamer.start (settings));
        streamer.stop();
    }

    // A datagram of the test's own arrives after anything the streamers sent, so once the bridge has it,
    // nothing else can still be on its way.
    constexpr uint8_t marker = 0xee;
    juce::DatagramSocket sender (false);
    ASSERT_EQ (sender.write ("127.0.0.1", 2100, &marker, 1), 1);
    ASSERT_TRUE (bridge.getStream().waitForDatagrams (1, 5000));
    EXPECT_EQ (bridge.getStream().getSilentRecordTypes(), std::vector<int> { marker });

    EXPECT_TRUE (bridge.getRequests().empty());
    EXPECT_EQ (bridge.getFailedTlsHandshakeCount(), 0);
}

} // namespace
} // namespace korvalin
