#include "PairingComponentTestAccess.h"

#include "processor/KorvalinSyncProcessor.h"
#include "support/FakeHueBridge.h"
#include "support/IsolatedNetwork.h"
#include "support/MessageLoop.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedUserHome.h"
#include "support/SilentNameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

namespace korvalin
{
namespace
{

/** What the bridge setup is waiting for when the program closes. */
enum class SilentStep
{
    pairingBeforeHandshake,   // the bridge took the connection and says nothing
    pairingAfterHandshake,    // the bridge completed the handshake and never answers the request
    pairingNameLookup,        // the bridge's host name went to a name server that never answers
    areaList                  // the area request of a panel opened with credentials on file
};

const char* nameOf (SilentStep step)
{
    switch (step)
    {
        case SilentStep::pairingBeforeHandshake: return "PairingBeforeHandshake";
        case SilentStep::pairingAfterHandshake:  return "PairingAfterHandshake";
        case SilentStep::pairingNameLookup:      return "PairingNameLookup";
        case SilentStep::areaList:               return "AreaList";
    }

    return "?";
}

std::ostream& operator<< (std::ostream& out, SilentStep step) { return out << nameOf (step); }

constexpr double closeBoundMs = 500.0;
constexpr const char* closeTimesVariable = "KORVALIN_TEST_CLOSE_TIMES";

/** Opens the bridge setup against a bridge that goes silent at the given step, waits until the panel's
    worker waits there, closes the panel and shuts the framework down as the program's end does; gives
    the milliseconds the shutdown took, or a negative number when the step was never reached. */
double closeWhileWaiting (SilentStep step)
{
    // Outlives the bridge, whose server may still wait on it while it stops.
    std::promise<void> answer;
    const auto answered = answer.get_future().share();

    test::ScopedUserHome home;
    test::FakeHueBridge bridge;
    const test::TrustAnchorOverride trust (bridge.getCertificateAuthority());
    const test::SilentNameServer nameServer;

    if (step == SilentStep::pairingAfterHandshake)
    {
        bridge.setResponder ([answered] (const test::HttpExchange&)
        {
            answered.wait_for (std::chrono::seconds (60));
            return std::string();
        });
    }
    else
    {
        bridge.goSilent();
    }

    if (! bridge.startHttps() || ! nameServer.isListening())
        return -1.0;

    if (step == SilentStep::areaList && ! bridge.writeBridgeFile())
        return -1.0;

    auto processor = std::make_unique<KorvalinSyncProcessor>();
    auto panel = std::make_unique<PairingComponent> (*processor);

    if (step != SilentStep::areaList)
    {
        PairingComponentTestAccess access (*panel);
        access.ip().setText (step == SilentStep::pairingNameLookup ? "hue-bridge.korvalin.test" : "127.0.0.1", false);
        test::click (access.pair());
    }

    const bool reached = test::pumpUntil ([&]
    {
        switch (step)
        {
            case SilentStep::pairingBeforeHandshake:
            case SilentStep::areaList:              return bridge.getSilentConnectionCount() > 0;
            case SilentStep::pairingAfterHandshake: return ! bridge.getRequests().empty();
            case SilentStep::pairingNameLookup:     return nameServer.getQueryCount() > 0;
        }

        return false;
    }, 10000);

    // The window closes first: its dialog with it, then the processor.
    panel.reset();
    processor.reset();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::DeletedAtShutdown::deleteAll();
    const auto closeMs = juce::Time::getMillisecondCounterHiRes() - started;

    answer.set_value();
    return reached ? closeMs : -1.0;
}

/** Runs closeWhileWaiting in this process and ends it: 0 when the shutdown took less than the bound. Adds the
    time taken to the file that closeTimesVariable names. */
[[noreturn]] void closeAndExit (SilentStep step)
{
    const auto closeMs = closeWhileWaiting (step);
    std::fprintf (stderr, "%s: closing took %.1f ms (negative: the step was never reached)\n", nameOf (step), closeMs);
    juce::File (juce::SystemStats::getEnvironmentVariable (closeTimesVariable, {})).appendText (juce::String (closeMs) + "\n");
    std::_Exit (closeMs >= 0.0 && closeMs < closeBoundMs ? 0 : 1);
}

class ClosingWhileTheBridgeIsSilent : public test::IsolatedNetworkTest,
                                      public ::testing::WithParamInterface<SilentStep>
{
};

// The framework's shutdown runs in a process of its own, as it ends everything of the framework; ten of
// them in a row, none of which may take longer than the bound.
TEST_P (ClosingWhileTheBridgeIsSilent, DoesNotWaitForTheBridge)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Each run re-executes this test in a process of its own, which inherits the file's name.
    const juce::TemporaryFile times;
    std::unique_ptr<test::ScopedEnvironmentVariable> timesFile;

    if (juce::SystemStats::getEnvironmentVariable (closeTimesVariable, {}).isEmpty())
        timesFile = std::make_unique<test::ScopedEnvironmentVariable> (closeTimesVariable, times.getFile().getFullPathName().toRawUTF8());

    for (int run = 0; run < 10; ++run)
        ASSERT_EXIT (closeAndExit (GetParam()), ::testing::ExitedWithCode (0), "") << "run " << run;

    juce::StringArray lines;
    times.getFile().readLines (lines);
    lines.removeEmptyStrings();
    double longestMs = 0.0;

    for (const auto& line : lines)
        longestMs = std::max (longestMs, line.getDoubleValue());

    EXPECT_EQ (lines.size(), 10);
    RecordProperty ("longest_close_ms", std::to_string (static_cast<int> (longestMs)));
}

INSTANTIATE_TEST_SUITE_P (Steps, ClosingWhileTheBridgeIsSilent,
                          ::testing::Values (SilentStep::pairingBeforeHandshake, SilentStep::pairingAfterHandshake,
                                             SilentStep::pairingNameLookup, SilentStep::areaList),
                          [] (const auto& stepInfo) { return std::string (nameOf (stepInfo.param)); });

} // namespace
} // namespace korvalin
