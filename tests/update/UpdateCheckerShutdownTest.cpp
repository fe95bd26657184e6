/*
 * Checks that an update check in progress cannot hold up closing. Local services accept the
 * request and then stay silent or stall, and each test waits until the check is really stuck
 * before it cancels, destroys or shuts down the checker and times that call. Afterwards it waits
 * for the service to see its connection released, which shows that the work ended and was not
 * merely abandoned. The last test instead leaves the check to its own time-out while signals keep
 * interrupting the process's threads.
 */
#include "support/IsolatedNetwork.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedHttpServer.h"
#include "support/StalledUpdateService.h"
#include "support/WaitFor.h"
#include "ui/update/SharedUpdateChecker.h"
#include "ui/update/UpdateChecker.h"
#include "ui/update/UpdateService.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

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
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE (server.start());
    }

    bool waitForHeldConnections (int count)
    {
        return test::waitFor ([this, count] { return server.getOpenConnectionCount() == count; }, 5000);
    }

    // Declared before server, so it is constructed first and destroyed last, and the handler that
    // reads it cannot outlive it. It is atomic because a test changes it while the server is
    // running.
    std::atomic<bool> answers { false };
    ScriptedHttpServer server { [this] (const HttpExchange&) -> Reply
    {
        if (! answers)
            return std::nullopt;

        return ScriptedHttpServer::makeResponse (200, R"({"version":"0.2.0","url":"https://dl.test/after"})");
    } };
};

// Closing the program or unloading the plug-in may take no longer than this for the update check.
constexpr int closeBoundMs = 500;

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

TEST_F (SilentService, CancelEndsTheChecksWaitingForItAndLaterChecksRunNormally)
{
    UpdateChecker checker (server.getBaseUrl(), "https://korvalin.example/sync/download", "0.1.1");

    for (int i = 0; i < 3; ++i)
        checker.checkForUpdateAsync();

    // Cancelling sooner could catch checks that have not connected yet, and the time measured
    // would say nothing about a blocked wait.
    ASSERT_TRUE (waitForHeldConnections (3));
    EXPECT_EQ (checker.getRunningCheckCount(), 3);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (checker.cancelRunningChecks (closeBoundMs));
    const auto cancelMs = millisecondsSince (start);
    RecordProperty ("cancel_ms", std::to_string (static_cast<int> (cancelMs)));
    EXPECT_LT (cancelMs, closeBoundMs);

    // Read without waiting: once the cancel has returned true, no check may still be counted. The
    // service may notice the closed connections a little later, so that is polled.
    EXPECT_EQ (checker.getRunningCheckCount(), 0);
    EXPECT_TRUE (waitForHeldConnections (0)) << "the cancelled checks did not let go of the service";
    EXPECT_EQ (checker.getLatestVersion(), "");

    // Must be set before the next check starts, or its request would be held like the earlier
    // ones.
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
    // Runs the destructor inside the timed section, with both checks still waiting for an answer.
    checker.reset();
    const auto destroyMs = millisecondsSince (start);
    RecordProperty ("destroy_ms", std::to_string (static_cast<int> (destroyMs)));
    EXPECT_LT (destroyMs, closeBoundMs);
    EXPECT_TRUE (waitForHeldConnections (0));
}

TEST_F (SilentService, TheProcessCheckerEndsItsCheckAtTheFrameworksShutdown)
{
    // Has to be in place before the first startCheckOnce, so that the shared checker talks to the
    // local server.
    const test::ScopedEnvironmentVariable service (UpdateService::baseUrlVariable, server.getBaseUrl().toRawUTF8());

    auto& checker = SharedUpdateChecker::startCheckOnce();
    EXPECT_EQ (&SharedUpdateChecker::startCheckOnce(), &checker);
    ASSERT_TRUE (test::waitFor ([this] { return server.getRequestCount() == 1; }, 5000));
    EXPECT_EQ (server.getOpenConnectionCount(), 1) << "a second call must not start a second check";

    // What the plug-in's module exit and the program's end run before the code goes away.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Deletes every object registered with JUCE's DeletedAtShutdown; the checker reference is not
    // used past this point.
    juce::DeletedAtShutdown::deleteAll();
    const auto shutdownMs = millisecondsSince (start);
    RecordProperty ("shutdown_ms", std::to_string (static_cast<int> (shutdownMs)));
    EXPECT_LT (shutdownMs, closeBoundMs);
    EXPECT_TRUE (waitForHeldConnections (0));
}

/** Closing is never held up by the network: a checker destroyed while its check waits at any stall of a
    slow network goes at once, its check's thread with it, ten times in a row. */
class CheckerGoingAtAStall : public test::IsolatedNetworkTest,
                             public ::testing::WithParamInterface<test::UpdateStall>
{
};

TEST_P (CheckerGoingAtAStall, GoesAtOnce)
{
    test::StalledUpdateService service (GetParam());
    ASSERT_TRUE (service.start());

    double longestMs = 0.0;

    for (int run = 0; run < 10; ++run)
    {
        auto checker = std::make_unique<UpdateChecker> (service.getBaseUrl(), "https://korvalin.example/sync/download", "0.1.1");
        // One service serves all ten runs, so each run announces its check before starting it, and
        // the stall and release seen below belong to that run.
        service.beginCheck();
        checker->checkForUpdateAsync();
        ASSERT_TRUE (test::waitFor ([&service] { return service.isStalled(); }, 10000)) << "run " << run;

        const auto start = juce::Time::getMillisecondCounterHiRes();
        checker.reset();
        const auto destroyMs = millisecondsSince (start);
        longestMs = std::max (longestMs, destroyMs);

        // Fatal inside the loop, so the first slow run ends the test and its number is reported.
        ASSERT_LT (destroyMs, closeBoundMs) << "run " << run;
        ASSERT_TRUE (test::waitFor ([&service] { return service.isLetGo(); }, 1000)) << "run " << run;
    }

    RecordProperty ("longest_destroy_ms", std::to_string (static_cast<int> (longestMs)));
}

INSTANTIATE_TEST_SUITE_P (Stalls, CheckerGoingAtAStall,
                          ::testing::Values (test::UpdateStall::nameLookup, test::UpdateStall::replyHead, test::UpdateStall::replyBody),
                          [] (const auto& stallInfo) { return std::string (test::nameOf (stallInfo.param)); });

/** Sends sig to every thread of this process, once. */
void signalEveryThread (int sig)
{
    // On Linux this directory holds one entry per thread of the process, named by thread id.
    if (DIR* tasks = ::opendir ("/proc/self/task"))
    {
        // The entries "." and ".." convert to 0 and are skipped. A thread that ends during the
        // walk only makes its call fail, which is ignored.
        while (const dirent* entry = ::readdir (tasks))
            if (const auto thread = std::atoi (entry->d_name); thread > 0)
                ::syscall (SYS_tgkill, ::getpid(), thread, sig);

        ::closedir (tasks);
    }
}

// Does nothing, but has to be a real handler: the default action of SIGUSR1 ends the process, and
// an ignored signal would not interrupt any wait.
void ignoreSignal (int) {}

class ProcessSignals : public test::IsolatedNetworkTest {};

TEST_F (ProcessSignals, DoNotKeepACheckFromEndingAfterItsTimeOut)
{
    // A handler without SA_RESTART, as hosts install them: a wait in a thread that takes the signal ends early.
    struct sigaction action {};
    // The braces above zero sa_flags, which leaves SA_RESTART off.
    action.sa_handler = ignoreSignal;
    struct sigaction previous {};
    ASSERT_EQ (::sigaction (SIGUSR1, &action, &previous), 0);

    // The service's threads, which are not under test, start with the signal blocked; the check's thread
    // starts from this thread with it open.
    sigset_t usr1;
    sigemptyset (&usr1);
    sigaddset (&usr1, SIGUSR1);
    ASSERT_EQ (::pthread_sigmask (SIG_BLOCK, &usr1, nullptr), 0);
    ScriptedHttpServer silent ([] (const HttpExchange&) { return Reply(); });
    const bool started = silent.start();
    // A new thread inherits the signal mask of the thread that creates it, so the signal must be
    // open again before the check starts. The start result is tested only afterwards, so a failed
    // start does not leave the signal blocked.
    ASSERT_EQ (::pthread_sigmask (SIG_UNBLOCK, &usr1, nullptr), 0);
    ASSERT_TRUE (started);

    UpdateChecker checker (silent.getBaseUrl(), "https://korvalin.example/sync/download", "0.1.1");
    checker.checkForUpdateAsync();
    ASSERT_TRUE (test::waitFor ([&] { return silent.getOpenConnectionCount() == 1; }, 5000));

    // Ten rounds 100 ms apart interrupt the waiting check for about a second.
    for (int i = 0; i < 10; ++i)
    {
        signalEveryThread (SIGUSR1);
        juce::Thread::sleep (100);
    }

    // The 4000 ms on top of the time-out are slack; a wait that began its full time-out anew after
    // every signal would still have to end within it.
    EXPECT_TRUE (test::waitFor ([&] { return checker.getRunningCheckCount() == 0; }, UpdateChecker::connectionTimeoutMs + 4000))
        << "the check did not end after its time-out";
    EXPECT_TRUE (test::waitFor ([&] { return silent.getOpenConnectionCount() == 0; }, 2000));
    ::sigaction (SIGUSR1, &previous, nullptr);
}

} // namespace
} // namespace korvalin
