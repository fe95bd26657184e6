#include "engine/bridge/DtlsStreamer.h"
#include "engine/bridge/HueStreamEncoder.h"
#include "platform/system/ThreadPriority.h"
#include "support/FakeBridgeFixture.h"
#include "support/AnsweringNameServer.h"
#include "support/ChildProcesses.h"
#include "support/HueStreamDecoder.h"
#include "support/SameBytes.h"
#include "support/SilentNameServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <sched.h>

namespace korvalin
{
namespace
{

class DtlsStreamerSession : public test::FakeBridgeFixture
{
protected:
    void SetUp() override
    {
        test::FakeBridgeFixture::SetUp();

        if (HasFatalFailure())
            return;

        settings = bridge.makeStreamSettings();
    }

    juce::MemoryBlock packet (uint8_t sequence) const
    {
        LightRecord lights[maxChannels] {};

        for (int i = 0; i < settings.channelCount; ++i)
            lights[i] = { settings.channelIds[i], 20495, 21561, static_cast<uint16_t> (sequence * 100) };

        return encodeHueStream (sequence, settings.entertainmentConfigId, lights, settings.channelCount);
    }

    std::vector<int> receivedSequences()
    {
        std::vector<int> sequences;

        for (const auto& received : bridge.getStream().getPackets())
        {
            const auto decoded = test::decodeHueStream (received);
            EXPECT_TRUE (decoded.valid) << decoded.error;
            EXPECT_EQ (decoded.entertainmentConfigId, settings.entertainmentConfigId);
            sequences.push_back (decoded.sequence);
        }

        return sequences;
    }

    void startStreaming (DtlsStreamer& streamer)
    {
        ASSERT_TRUE (streamer.start (settings));
        ASSERT_TRUE (test::waitFor ([&] { return streamer.isConnected(); }, 5000)) << "no handshake";
    }

    BridgeSettings settings;
};

TEST_F (DtlsStreamerSession, HandshakesAndDeliversEveryPacketInOrder)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);
    EXPECT_TRUE (bridge.getStream().waitForHandshakes (1, 1000));

    for (uint8_t sequence = 1; sequence <= 5; ++sequence)
    {
        streamer.post (packet (sequence));
        ASSERT_TRUE (bridge.getStream().waitForPackets (sequence, 2000));
    }

    EXPECT_EQ (receivedSequences(), (std::vector<int> { 1, 2, 3, 4, 5 }));
    // The record's plaintext is the packet itself.
    EXPECT_PRED_FORMAT2 (test::sameBytes, bridge.getStream().getPackets().front(), packet (1));
}

TEST_F (DtlsStreamerSession, ABurstOfPostsEndsWithTheNewestAndNeverQueues)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);

    streamer.post (packet (1));
    streamer.post (packet (2));
    streamer.post (packet (3));

    ASSERT_TRUE (test::waitFor ([&] { auto s = receivedSequences(); return ! s.empty() && s.back() == 3; }, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // Whatever the worker took in between, nothing older follows a newer packet and nothing is sent twice.
    const auto sequences = receivedSequences();
    EXPECT_EQ (sequences.back(), 3);
    EXPECT_TRUE (std::is_sorted (sequences.begin(), sequences.end()));
    EXPECT_EQ (std::adjacent_find (sequences.begin(), sequences.end()), sequences.end());
}

TEST_F (DtlsStreamerSession, APostBeforeTheSessionIsUpIsDropped)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    streamer.post (packet (9));  // idle: dropped

    startStreaming (streamer);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_TRUE (bridge.getStream().getPackets().empty());

    streamer.post (packet (10));
    ASSERT_TRUE (bridge.getStream().waitForPackets (1, 2000));
    EXPECT_EQ (receivedSequences(), (std::vector<int> { 10 }));
}

TEST_F (DtlsStreamerSession, StopWhileWaitingSendsACloseNotification)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);

    streamer.stop();
    EXPECT_FALSE (streamer.isConnected());
    EXPECT_TRUE (bridge.getStream().waitForCloseNotifies (1, 2000));

    streamer.post (packet (1));  // after stop: dropped
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_TRUE (bridge.getStream().getPackets().empty());
}

TEST_F (DtlsStreamerSession, StopDuringTheHandshakeEndsWithoutACloseNotification)
{
    bridge.getStream().setSilent (true);  // takes the hello and never answers
    ASSERT_TRUE (bridge.startDtls());

    DtlsStreamer streamer;
    ASSERT_TRUE (streamer.start (settings));
    ASSERT_TRUE (bridge.getStream().waitForDatagrams (1, 2000));

    streamer.stop();
    EXPECT_FALSE (streamer.isConnected());

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    for (auto type : bridge.getStream().getSilentRecordTypes())
        EXPECT_EQ (type, 22) << "only handshake records, no alert";
}

// A bridge that takes each hello and never answers keeps the handshake waiting for its next flight until
// the retransmission timer runs out (1 s after the first hello, then 2 s, then 4 s). A stop, or a new start,
// at any point of that wait ends it at once.
struct HandshakeStopCase
{
    const char* name;
    int hellosBeforeStop;  // the first hello, then each retransmission
    bool startAgain;
};

void PrintTo (const HandshakeStopCase& stopCase, std::ostream* out)
{
    *out << stopCase.name;
}

class DtlsStreamerHandshakeStop : public DtlsStreamerSession,
                                  public ::testing::WithParamInterface<HandshakeStopCase> {};

TEST_P (DtlsStreamerHandshakeStop, EndsTheWaitForTheBridgeAtOnce)
{
    bridge.getStream().setSilent (true);
    ASSERT_TRUE (bridge.startDtls());

    DtlsStreamer streamer;
    ASSERT_TRUE (streamer.start (settings));
    ASSERT_TRUE (bridge.getStream().waitForDatagrams (GetParam().hellosBeforeStop, 10000));

    const auto started = std::chrono::steady_clock::now();

    if (GetParam().startAgain)
        EXPECT_TRUE (streamer.start (settings));
    else
        streamer.stop();

    const auto tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    RecordProperty ("stopMs", static_cast<int> (tookMs));
    EXPECT_LT (tookMs, 200.0) << "the stop waited for the handshake's retransmission timer";
    EXPECT_FALSE (streamer.isConnected());
}

INSTANTIATE_TEST_SUITE_P (Table, DtlsStreamerHandshakeStop,
                          ::testing::Values (HandshakeStopCase { "AfterTheFirstHello", 1, false },
                                             HandshakeStopCase { "AfterTheFirstRetransmission", 2, false },
                                             HandshakeStopCase { "StartAgainAfterTheSecondRetransmission", 3, true }),
                          [] (const auto& stopInfo) { return std::string (stopInfo.param.name); });

TEST_F (DtlsStreamerSession, StartWhileStreamingEndsTheSessionAndShakesHandsAgain)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);
    ASSERT_TRUE (bridge.getStream().waitForHandshakes (1, 1000));

    startStreaming (streamer);
    EXPECT_TRUE (bridge.getStream().waitForCloseNotifies (1, 2000));
    EXPECT_TRUE (bridge.getStream().waitForHandshakes (2, 2000));

    streamer.post (packet (7));
    ASSERT_TRUE (bridge.getStream().waitForPackets (1, 2000));
    EXPECT_EQ (receivedSequences(), (std::vector<int> { 7 }));
}

TEST_F (DtlsStreamerSession, AWrongKeyNeverConnects)
{
    ASSERT_TRUE (bridge.startDtls());
    settings.clientKey = "ffeeddccbbaa99887766554433221100";

    DtlsStreamer streamer;
    ASSERT_TRUE (streamer.start (settings));
    EXPECT_FALSE (test::waitFor ([&] { return streamer.isConnected(); }, 1500));
    EXPECT_EQ (bridge.getStream().getHandshakeCount(), 0);
}

TEST_F (DtlsStreamerSession, AnUnreachableBridgeLeavesItUnconnected)
{
    DtlsStreamer streamer;
    EXPECT_TRUE (streamer.start (settings));  // the worker runs; the handshake fails later
    EXPECT_FALSE (test::waitFor ([&] { return streamer.isConnected(); }, 1000));
    streamer.stop();
    EXPECT_FALSE (streamer.isConnected());
}

// A bridge saved under a host name: the worker looks it up itself, through the name service.
TEST_F (DtlsStreamerSession, AHostNameIsLookedUpAndStreamedTo)
{
    const test::AnsweringNameServer nameServer (test::AnsweringNameServer::knownHost, { 127, 0, 0, 1 });
    ASSERT_TRUE (nameServer.isListening());
    ASSERT_TRUE (bridge.startDtls());
    settings.bridgeIp = test::AnsweringNameServer::knownHost;

    DtlsStreamer streamer;
    startStreaming (streamer);
    streamer.post (packet (9));
    ASSERT_TRUE (bridge.getStream().waitForPackets (1, 2000));
    EXPECT_EQ (receivedSequences(), (std::vector<int> { 9 }));
}

// The lookup of a host name whose name server never answers ends as soon as the streamer stops or starts
// again: nothing waits in the system's resolver, which would hold the stop for its whole time-out.
TEST_F (DtlsStreamerSession, StopOrRestartDuringTheNameLookupEndsItAtOnce)
{
    const test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    settings.bridgeIp = "hue-bridge.korvalin.test";
    DtlsStreamer streamer;

    for (const bool restart : { false, true })
    {
        SCOPED_TRACE (restart ? "start again" : "stop");
        const int queriesBefore = nameServer.getQueryCount();
        ASSERT_TRUE (streamer.start (settings));
        ASSERT_TRUE (test::waitFor ([&] { return nameServer.getQueryCount() > queriesBefore; }, 5000)) << "no lookup";

        const auto started = std::chrono::steady_clock::now();

        if (restart)
            EXPECT_TRUE (streamer.start (settings));
        else
            streamer.stop();

        const auto tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
        EXPECT_LT (tookMs, 500.0);
        EXPECT_FALSE (streamer.isConnected());
    }
}

// The worker runs at real-time priority where the process may have it; the lookup's child process, a whole
// outside program with the name service's modules, must not run above the host's audio threads with it.
// Real-time scheduling is refused inside the tests' user namespace, so this case runs (as root) in a
// namespace that keeps root's privileges too, and skips where it cannot be had.
TEST_F (DtlsStreamerSession, TheNameLookupChildRunsAtNormalPriority)
{
    const auto granted = std::async (std::launch::async, [] { return raiseCurrentThreadToTimeCritical(); }).get();

    if (granted != ThreadPriorityLevel::realTime)
        GTEST_SKIP() << "this process may not have real-time scheduling";

    const test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    settings.bridgeIp = "hue-bridge.korvalin.test";

    DtlsStreamer streamer;
    ASSERT_TRUE (streamer.start (settings));
    ASSERT_TRUE (test::waitFor ([&] { return nameServer.getQueryCount() > 0; }, 5000)) << "no lookup";

    const auto children = test::childProcessesNamed ("getent");
    ASSERT_EQ (children.size(), 1u);
    EXPECT_EQ (sched_getscheduler (children.front()), SCHED_OTHER);
    streamer.stop();
}

TEST_F (DtlsStreamerSession, ABridgeThatGoesAwayEndsTheSessionAndANewStartReconnects)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);

    bridge.stopDtls();

    // The port now refuses: a later write fails and the worker leaves the session.
    uint8_t sequence = 0;
    EXPECT_TRUE (test::waitFor ([&] { streamer.post (packet (++sequence)); return ! streamer.isConnected(); }, 3000));

    ASSERT_TRUE (bridge.startDtls());
    startStreaming (streamer);
    streamer.post (packet (200));
    ASSERT_TRUE (bridge.getStream().waitForPackets (1, 2000));
    EXPECT_EQ (receivedSequences().back(), 200);
}

// The bridge ends the session while its port stays open: the worker hears it between writes, even
// when nothing is being sent, and the session is over on this side too.
class DtlsStreamerPeerEnding : public DtlsStreamerSession,
                               public ::testing::WithParamInterface<test::FakeDtlsServer::Ending> {};

TEST_P (DtlsStreamerPeerEnding, IsNoticedWithinASecondWithoutAnyWrite)
{
    ASSERT_TRUE (bridge.startDtls());
    DtlsStreamer streamer;
    startStreaming (streamer);
    streamer.post (packet (1));
    ASSERT_TRUE (bridge.getStream().waitForPackets (1, 2000));

    const auto ended = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (bridge.getStream().endSession (GetParam()));
    ASSERT_TRUE (test::waitFor ([&] { return ! streamer.isConnected(); }, 3000));
    const auto noticedAfter = static_cast<int> (juce::Time::getMillisecondCounter() - ended);
    RecordProperty ("noticedAfterMs", noticedAfter);
    EXPECT_LE (noticedAfter, 1000);

    streamer.post (packet (2));  // no session: dropped
    EXPECT_EQ (bridge.getStream().getPackets().size(), 1u);

    // A new start shakes hands again with the same peer.
    startStreaming (streamer);
    streamer.post (packet (3));
    ASSERT_TRUE (bridge.getStream().waitForPackets (2, 2000));
    EXPECT_EQ (receivedSequences(), (std::vector<int> { 1, 3 }));
}

INSTANTIATE_TEST_SUITE_P (Endings, DtlsStreamerPeerEnding,
                          ::testing::Values (test::FakeDtlsServer::Ending::closeNotification,
                                             test::FakeDtlsServer::Ending::fatalAlert),
                          [] (const auto& endingInfo)
                          {
                              return endingInfo.param == test::FakeDtlsServer::Ending::closeNotification
                                         ? std::string ("CloseNotification") : std::string ("FatalAlert");
                          });

} // namespace
} // namespace korvalin
