#include "support/MessageLoop.h"
#include "ui/panels/PanelWorkers.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace korvalin
{
namespace
{

TEST (PanelWorkers, RunAJobAndDeliverItsPostOnTheMessageThread)
{
    std::atomic<bool> ranElsewhere { false };
    bool deliveredOnMessageThread = false;
    bool delivered = false;

    ASSERT_TRUE (PanelWorkers::launch ([&]
    {
        ranElsewhere = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        EXPECT_TRUE (PanelWorkers::pause (20));

        PanelWorkers::post ([&]
        {
            deliveredOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            delivered = true;
        });
    }));

    test::pumpUntil ([&] { return delivered; }, 5000);

    EXPECT_TRUE (delivered);
    EXPECT_TRUE (deliveredOnMessageThread);
    EXPECT_TRUE (ranElsewhere);
    EXPECT_FALSE (PanelWorkers::isShuttingDown());
}

/** Starts a worker, shuts the framework down while it pauses, and ends the process: 0 when the shutdown
    cut the pause short, waited for the worker, and let nothing it posted through. */
[[noreturn]] void shutDownWithAWorkerRunning()
{
    std::atomic<bool> finished { false };
    std::atomic<bool> pauseCut { false };
    bool delivered = false;

    PanelWorkers::launch ([&]
    {
        pauseCut = ! PanelWorkers::pause (20000);
        juce::Thread::sleep (200);   // still running when the shutdown begins to wait
        PanelWorkers::post ([&delivered] { delivered = true; });
        finished = true;
    });

    juce::Thread::sleep (100);
    const auto started = juce::Time::getMillisecondCounter();
    juce::DeletedAtShutdown::deleteAll();
    const auto waited = juce::Time::getMillisecondCounter() - started;

    test::pumpMessages (200);

    const bool ok = finished && pauseCut && ! delivered && PanelWorkers::isShuttingDown() && waited >= 150 && waited < 10000;
    std::_Exit (ok ? 0 : 1);
}

// The framework's shutdown runs in a process of its own, as it ends everything of the framework.
TEST (PanelWorkersDeathTest, ShutdownCutsPausesShortWaitsForWorkersAndDropsTheirPosts)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (shutDownWithAWorkerRunning(), ::testing::ExitedWithCode (0), "");
}

} // namespace
} // namespace korvalin
