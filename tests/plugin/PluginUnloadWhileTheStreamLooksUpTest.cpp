#include "support/CloseBound.h"
#include "support/DisplayInput.h"
#include "support/FakeBridgeFixture.h"
#include "support/MessageLoop.h"
#include "support/PluginLoader.h"
#include "support/ScopedUserHome.h"
#include "support/StalledStreamLookup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin
{
namespace
{

const juce::File bundle { KORVALIN_VST3_BUNDLE };

// Centre of the editor's Connect button.
constexpr int connectX = 60, connectY = 520;

class PluginUnloadWhileTheStreamLooksUp : public test::FakeBridgeFixture {};

// A host releasing the instance while the light stream still waits for the name server to find its bridge:
// the instance goes at once (its stop request is answered), five times in a row.
TEST_F (PluginUnloadWhileTheStreamLooksUp, IsNotHeldUpByTheLookup)
{
    ASSERT_TRUE (test::canSendDisplayInput());

    const test::ScopedUserHome home;
    test::StalledStreamLookup lookup (bridge);
    ASSERT_TRUE (lookup.isListening());
    ASSERT_TRUE (lookup.writeBridgeFile());
    const auto configurationId = bridge.makeStreamSettings().entertainmentConfigId;

    double longestMs = 0.0;

    for (int run = 0; run < 5; ++run)
    {
        auto loaded = testing::loadVst3 (bundle);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;

        auto editor = testing::showEditorOnScreen (*loaded.instance, { 40, 40 });
        ASSERT_NE (editor, nullptr);

        const auto startsBefore = bridge.getRequests().size();
        lookup.stallAfterTheNextStart();

        // The window takes clicks once it is shown; each try presses Connect until the bridge is asked to start.
        const bool started = test::pumpUntil ([&]
        {
            test::clickOnScreen (editor->getScreenPosition().translated (connectX, connectY));
            return test::pumpUntil ([&] { return bridge.getRequests().size() > startsBefore; }, 1000);
        }, 30000);
        ASSERT_TRUE (started) << "run " << run << ": Connect never asked the bridge to start";
        ASSERT_EQ (bridge.getLastStreamAction (configurationId), "start") << "run " << run;
        ASSERT_TRUE (lookup.waitForTheStalledLookup (5000)) << "run " << run << ": the stream never looked up its bridge";
        lookup.answerAgain();

        // The host closes the editor, then releases the instance and the module.
        const auto unloadMs = testing::closeEditorAndRelease (editor, loaded);
        longestMs = std::max (longestMs, unloadMs);

        ASSERT_LT (unloadMs, test::closeBoundMs) << "run " << run;
        EXPECT_EQ (bridge.getLastStreamAction (configurationId), "stop") << "run " << run;
    }

    RecordProperty ("longest_unload_ms", std::to_string (static_cast<int> (longestMs)));
}

} // namespace
} // namespace korvalin
