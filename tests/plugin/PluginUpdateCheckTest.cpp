#include "support/MessageLoop.h"
#include "support/PluginLoader.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace korvalin
