#include "engine/bridge/HttpsClient.h"
#include "engine/bus/KorvalinBus.h"
#include "processor/KorvalinSyncProcessor.h"
#include "support/CloseBound.h"
#include "support/FakeBridgeFixture.h"
#include "support/ScopedUserHome.h"
#include "support/SilentNameServer.h"
#include "support/StalledStreamLookup.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace korvalin
{
namespace
{

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** A bridge saved under a host name rather than a number. */
class HostNamedBridge : public test::FakeBridgeFixture
{
protected:
    test::ScopedUserHome home;
};

// The bus restarts a stream that has had no session for 3 s (150 ticks of 20 ms).
constexpr double watchdogMs = 3000.0;

// With a name server that never answers, the stream's own lookup never holds Disconnect: it waits only for
// the stop request's lookup, which ends at its time-out, and, when the watchdog may have restarted the
// stream first (a busy machine can be that slow to start the stream's lookup), for the restart's start
// request's lookup as well.
TEST_F (HostNamedBridge, DisconnectWaitsOnlyForTheStopRequestsLookup)
{
    const test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    ASSERT_TRUE (bridge.writeBridgeFile ("hue-bridge.korvalin.test"));

    KorvalinSyncProcessor processor;
    const int queriesBefore = nameServer.getQueryCount();
    EXPECT_TRUE (processor.connectFromSavedBridge()) << "the stream runs although its start request found no bridge";
    const auto connected = Clock::now();
    const int queriesOfTheStartRequest = nameServer.getQueryCount() - queriesBefore;
    ASSERT_GT (queriesOfTheStartRequest, 0);

    // The stream looks the name up on its worker; Disconnect comes while that lookup waits.
    ASSERT_TRUE (test::waitFor ([&] { return nameServer.getQueryCount() > queriesBefore + queriesOfTheStartRequest; }, 5000));

    // Measured from Connect's end, when the bus starts, and with a wide margin for a thread that started first.
    const bool restartMayHaveBegun = millisecondsSince (connected) >= watchdogMs / 2;
    const auto started = Clock::now();
    processor.disconnectBridge();
    const auto disconnectMs = millisecondsSince (started);

    RecordProperty ("disconnect_ms", std::to_string (static_cast<int> (disconnectMs)));
    EXPECT_LT (disconnectMs, HttpsClientSettings::resolveTimeoutMs * (restartMayHaveBegun ? 2 : 1) + test::closeBoundMs);
    EXPECT_FALSE (processor.bus->isStreaming());
}

// Once no request is outstanding, the last instance goes at once, however long the stream's lookup would
// still wait; its stop request is sent on the way.
TEST_F (HostNamedBridge, TheLastInstanceGoesAtOnceWhileTheStreamLooksUpItsBridge)
{
    test::StalledStreamLookup lookup (bridge);
    ASSERT_TRUE (lookup.isListening());
    ASSERT_TRUE (lookup.writeBridgeFile());
    const auto configurationId = bridge.makeStreamSettings().entertainmentConfigId;

    auto processor = std::make_unique<KorvalinSyncProcessor>();
    ASSERT_TRUE (processor->connectFromSavedBridge());
    ASSERT_EQ (bridge.getLastStreamAction (configurationId), "start");
    ASSERT_TRUE (lookup.waitForTheStalledLookup (5000)) << "the stream never looked up its bridge";
    lookup.answerAgain();

    const auto started = Clock::now();
    processor.reset();
    const auto closeMs = millisecondsSince (started);

    RecordProperty ("close_ms", std::to_string (static_cast<int> (closeMs)));
    EXPECT_LT (closeMs, test::closeBoundMs);
    EXPECT_EQ (bridge.getLastStreamAction (configurationId), "stop");
}

} // namespace
} // namespace korvalin
