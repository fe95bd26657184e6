/*
 * Checks that the streamer turns down settings it cannot use and stays calm when it is not
 * running. The parameterised test starts from one usable set of settings, lets the case damage a
 * single field, and expects start() to return false with no connection. The last test posts and
 * stops without a start. No test here opens a connection, so none needs a peer.
 */
#include "engine/bridge/DtlsStreamer.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

// Baseline for the refusal cases: the key has 32 hex digits, so 16 bytes, and one channel. Since a
// case changes just one field, a refusal can be put down to that field.
BridgeSettings validSettings()
{
    BridgeSettings settings;
    settings.bridgeIp = "127.0.0.1";
    settings.username = "app-key";
    settings.clientKey = "00112233445566778899aabbccddeeff";
    settings.entertainmentConfigId = "area";
    settings.channelCount = 1;
    return settings;
}

struct RefusedCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*spoil) (BridgeSettings&);
};

std::ostream& operator<< (std::ostream& out, const RefusedCase& c) { return out << c.name; }

class StreamerRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P (StreamerRefuses, StartReturnsFalseAndStaysIdle)
{
    auto settings = validSettings();
    GetParam().spoil (settings);

    DtlsStreamer streamer;
    EXPECT_FALSE (streamer.start (settings));
    EXPECT_FALSE (streamer.isConnected());
    // stop() must also return normally after a start that was refused.
    streamer.stop();
}

INSTANTIATE_TEST_SUITE_P (BadSettings, StreamerRefuses, ::testing::Values (
    RefusedCase { "OddLengthKey", [] (BridgeSettings& s) { s.clientKey = "abc"; } },
    RefusedCase { "KeyBeyondF", [] (BridgeSettings& s) { s.clientKey = "gg"; } },
    RefusedCase { "KeyOfBlanks", [] (BridgeSettings& s) { s.clientKey = "    "; } },
    RefusedCase { "EmptyKey", [] (BridgeSettings& s) { s.clientKey = ""; } },
    RefusedCase { "EmptyAddress", [] (BridgeSettings& s) { s.bridgeIp = ""; } },
    RefusedCase { "EmptyUser", [] (BridgeSettings& s) { s.username = ""; } },
    RefusedCase { "EmptyArea", [] (BridgeSettings& s) { s.entertainmentConfigId = ""; } },
    RefusedCase { "NoChannels", [] (BridgeSettings& s) { s.channelCount = 0; } },
    RefusedCase { "TooManyChannels", [] (BridgeSettings& s) { s.channelCount = 65; } }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (DtlsStreamer, PostWhileIdleIsDroppedAndStopIsHarmless)
{
    DtlsStreamer streamer;
    streamer.post (juce::MemoryBlock (16, true));
    // An empty block is dropped in the same way as the 16 zero bytes above.
    streamer.post ({});
    EXPECT_FALSE (streamer.isConnected());
    streamer.stop();
    streamer.stop();
}

} // namespace
} // namespace korvalin
