/*
 * Sends one encoded light packet through DtlsStreamer to an OpenSSL s_server on loopback, then
 * searches the server's printed output for the decrypted text. Both ends take their key and
 * identity from one BridgeSettings. The order matters: server accepting, streamer connected,
 * packet posted, streamer stopped.
 */
#include "engine/bridge/DtlsStreamer.h"
#include "engine/bridge/HueStreamEncoder.h"
#include "support/IsolatedNetwork.h"
#include "support/OpensslServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::OpensslServer;

using OpensslPeer = test::IsolatedNetworkTest;

TEST_F (OpensslPeer, DecryptsThePacketTheStreamerSends)
{
    BridgeSettings settings;
    settings.bridgeIp = "127.0.0.1";
    settings.username = "korvalin-openssl-identity";
    settings.clientKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    settings.entertainmentConfigId = "c0ffee00-1234-4abc-9def-0123456789ab";
    settings.channelCount = 1;

    OpensslServer server;
    ASSERT_TRUE (server.start ("-dtls1_2 -nocert -accept 127.0.0.1:2100 -psk " + settings.clientKey
                               + " -psk_identity " + settings.username + " -cipher PSK-AES128-GCM-SHA256"));
    ASSERT_TRUE (server.waitForOutput ("ACCEPT", 5000)) << server.getOutput();

    DtlsStreamer streamer;
    ASSERT_TRUE (streamer.start (settings));

    // The wait's result is dropped because the assertion below checks the state again and prints
    // the server's output on failure.
    test::waitFor ([&] { return streamer.isConnected(); }, 5000);
    ASSERT_TRUE (streamer.isConnected()) << server.getOutput();

    LightRecord lights[maxChannels] {};
    lights[0] = { 0, 20495, 21561, 65535 };
    streamer.post (encodeHueStream (1, settings.entertainmentConfigId, lights, 1));

    // s_server prints each decrypted record as it arrives.
    EXPECT_TRUE (server.waitForOutput ("HueStream", 5000)) << server.getOutput();
    EXPECT_TRUE (server.waitForOutput (settings.entertainmentConfigId.toStdString(), 1000)) << server.getOutput();
    // s_server only warns about a different identity and carries on with the handshake, so a
    // mismatch has to be looked for in its output.
    EXPECT_EQ (server.getOutput().find ("PSK warning"), std::string::npos) << "identity was not the one expected";

    streamer.stop();
    EXPECT_TRUE (server.waitForOutput ("DONE", 3000)) << server.getOutput();  // ended by the close notification
}

} // namespace
} // namespace korvalin
