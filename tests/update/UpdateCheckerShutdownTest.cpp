#include "support/IsolatedNetwork.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitFor.h"
#include "ui/SharedUpdateChecker.h"
#include "ui/UpdateChecker.h"
#include "ui/UpdateService.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace korvalin
{
namespace
{

using test::HttpExchange;
using test::ScriptedHttpServer;
using Reply = std::optional<std::string>;

/** A service that takes every connection and never answers, until told to answer. */
class SilentService : public test::IsolatedNetworkTest
{
protected:
    void SetUp() override
    {
        test::IsolatedNetworkTest::SetUp();
        ASSERT_TRUE (server.start());
    }

    bool waitForHeldConnections (int count)
    {
        return test::waitFor ([this, count] { return server.getOpenConnectionCount() == count; }, 5000);
    }

    std::atomic<bool> answers { false };
    ScriptedHttpServer server { [this] (const HttpExchange&) -> Reply
    {
        if (! answers)
            return std::nullopt;

        return ScriptedHttpServer::makeResponse (200, R"({"version":"0.2.0","url":"https://dl.test/after"})");
    } };
};

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

TEST_F (SilentService, CancelEndsTheChecksWaitingForItAndLaterChecksRunNormally)
{
    UpdateChecker checker (server.getBaseUrl(), "https://korvalin.example/sync/download", "0.1.1");

    for (int i = 0; i < 3; ++i)
        checker.checkForUpdateAsync();

    ASSERT_TRUE (waitForHeldConnections (3));
    EXPECT_EQ (checker.getRunningCheckCount(), 3);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (checker.cancelRunningChecks (UpdateChecker::shutdownWaitMs));
    const auto cancelMs = millisecondsSince (start);
    RecordProperty ("cancel_ms", std::to_string (static_cast<int> (cancelMs)));
    EXPECT_LT (cancelMs, UpdateChecker::shutdownWaitMs);

    EXPECT_EQ (checker.getRunningCheckCount(), 0);
    EXPECT_TRUE (waitForHeldConnections (0)) << "the cancelled checks did not let go of the service";
    EXPECT_EQ (checker.getLatestVersion(), "");

    answers = true;
    checker.checkForUpdateAsync();
    ASSERT_TRUE (test::waitFor ([&] { return checker.getRunningCheckCount() == 0; }, 10000));
    EXPECT_EQ (checker.getLatestVersion(), "0.2.0");
    EXPECT_EQ (checker.getUpdateUrl(), "https://dl.test/after");
}

TEST_F (SilentService, DestroyingTheCheckerEndsItsChecksWithinAMoment)
{
    auto checker = std::make_unique<UpdateChecker> (server.getBaseUrl(), "https://korvalin.example/sync/download", "0.1.1");
    checker->checkForUpdateAsync();
    checker->checkForUpdateAsync();
    ASSERT_TRUE (waitForHeldConnections (2));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    const auto destroyMs = millisecondsSince (start);
    RecordProperty ("destroy_ms", std::to_string (static_cast<int> (destroyMs)));
    EXPECT_LT (destroyMs, UpdateChecker::shutdownWaitMs);
    EXPECT_TRUE (waitForHeldConnections (0));
}

TEST_F (SilentService, TheProcessCheckerEndsItsCheckAtTheFrameworksShutdown)
{
    const test::ScopedEnvironmentVariable service (UpdateService::baseUrlVariable, server.getBaseUrl().toRawUTF8());

    auto& checker = SharedUpdateChecker::startCheckOnce();
    EXPECT_EQ (&SharedUpdateChecker::startCheckOnce(), &checker);
    ASSERT_TRUE (waitForHeldConnections (1));
    EXPECT_EQ (server.getRequestCount(), 1) << "a second call must not start a second check";

    // What the plug-in's module exit and the program's end run before the code goes away.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::DeletedAtShutdown::deleteAll();
    const auto shutdownMs = millisecondsSince (start);
    RecordProperty ("shutdown_ms", std::to_string (static_cast<int> (shutdownMs)));
    EXPECT_LT (shutdownMs, UpdateChecker::shutdownWaitMs);
    EXPECT_TRUE (waitForHeldConnections (0));
}

} // namespace
} // namespace korvalin
