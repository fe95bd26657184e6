#include "support/MessageLoop.h"
#include "support/PluginLoader.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedHttpServer.h"
#include "support/StalledUpdateService.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin
{
namespace
{

const juce::File bundle { KORVALIN_VST3_BUNDLE };

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }

// The plug-in's update check against a service on loopback that takes the connection and never answers.
TEST (PluginUpdateCheck, StartsWithTheFirstEditorAndEndsWithinAMomentWhenTheModuleUnloads)
{
    test::ScriptedHttpServer service ([] (const test::HttpExchange&) { return std::optional<std::string>(); });
    ASSERT_TRUE (service.start());
    const test::ScopedEnvironmentVariable address ("KORVALIN_UPDATE_SERVICE_URL", service.getBaseUrl().toRawUTF8());

    auto loaded = testing::loadVst3 (bundle);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    test::pumpMessages (300);
    EXPECT_EQ (service.getRequestCount(), 0) << "scanning and instantiating the plug-in ask nothing";

    std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (test::waitFor ([&service] { return service.getRequestCount() == 1; }, 10000))
        << "opening the editor starts the check";
    EXPECT_EQ (service.getOpenConnectionCount(), 1);

    editor.reset();
    test::pumpMessages (100);

    // The last instance going releases the module: its exit shuts the plug-in's framework down, which
    // cancels the check, and then the library is closed. A check still running would crash here.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    loaded.instance.reset();
    const auto unloadMs = millisecondsSince (start);
    RecordProperty ("unload_ms", std::to_string (static_cast<int> (unloadMs)));
    EXPECT_LT (unloadMs, 2000.0);
    EXPECT_TRUE (test::waitFor ([&service] { return service.getOpenConnectionCount() == 0; }, 1000))
        << "the check still holds its connection";
    EXPECT_EQ (service.getRequestCount(), 1);
}

/** A host releasing the last instance while the update check waits at any stall of a slow network: the
    module unloads at once, ten times in a row, and no thread of it runs on (one would crash the host). */
class PluginUnloadAtAStall : public ::testing::TestWithParam<test::UpdateStall> {};

TEST_P (PluginUnloadAtAStall, IsNotHeldUpByTheCheck)
{
    test::StalledUpdateService service (GetParam());
    ASSERT_TRUE (service.start()) << "runs inside the tests' network namespace only";
    const test::ScopedEnvironmentVariable address ("KORVALIN_UPDATE_SERVICE_URL", service.getBaseUrl().toRawUTF8());
    double longestMs = 0.0;

    for (int run = 0; run < 10; ++run)
    {
        auto loaded = testing::loadVst3 (bundle);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;

        service.beginCheck();
        std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (test::waitFor ([&service] { return service.isStalled(); }, 10000)) << "run " << run;

        editor.reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        loaded.instance.reset();
        const auto unloadMs = millisecondsSince (start);
        longestMs = std::max (longestMs, unloadMs);

        ASSERT_LT (unloadMs, 500.0) << "run " << run;
        ASSERT_TRUE (test::waitFor ([&service] { return service.isLetGo(); }, 1000)) << "run " << run;
    }

    RecordProperty ("longest_unload_ms", std::to_string (static_cast<int> (longestMs)));
}

INSTANTIATE_TEST_SUITE_P (Stalls, PluginUnloadAtAStall,
                          ::testing::Values (test::UpdateStall::nameLookup, test::UpdateStall::replyHead, test::UpdateStall::replyBody),
                          [] (const auto& stallInfo) { return std::string (test::nameOf (stallInfo.param)); });

} // namespace
} // namespace korvalin
