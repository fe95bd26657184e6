#include "support/CommandRunner.h"
#include "support/FakeHueBridge.h"
#include "support/IsolatedNetwork.h"
#include "support/MessageLoop.h"
#include "support/PluginLoader.h"
#include "support/ScopedUserHome.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin
{
namespace
{

const juce::File bundle { KORVALIN_VST3_BUNDLE };

// Centre of the editor's Setup button, and of the Pair button in the bridge setup dialog.
constexpr int setupX = 133, setupY = 520, pairX = 73, pairY = 165;

bool clickAt (juce::Point<int> screenPoint)
{
    return test::runCommand ({ "xdotool", "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y),
                               "click", "1" }).isEmpty();
}

class PluginUnloadWhilePairing : public test::IsolatedNetworkTest {};

// A host releasing the last instance while the bridge setup's pairing request waits on a bridge that took the
// connection and never answers: the module unloads at once, ten times in a row.
TEST_F (PluginUnloadWhilePairing, IsNotHeldUpByTheBridge)
{
    ASSERT_TRUE (test::isProgramInstalled ("xdotool"));

    const test::ScopedUserHome home;
    ASSERT_TRUE (home.getProductFolder().createDirectory());
    ASSERT_TRUE (home.getProductFolder().getChildFile ("bridge.json").replaceWithText (R"({"bridgeIp":"127.0.0.1"})"));

    test::FakeHueBridge bridge;
    bridge.goSilent();
    ASSERT_TRUE (bridge.startHttps()) << "port 443 on 127.0.0.1 is taken";

    double longestMs = 0.0;

    for (int run = 0; run < 10; ++run)
    {
        auto loaded = testing::loadVst3 (bundle);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;

        auto editor = testing::showEditorOnScreen (*loaded.instance, { 40, 40 });
        ASSERT_NE (editor, nullptr);

        const int silentBefore = bridge.getSilentConnectionCount();

        // The plug-in's own window takes the clicks once it is shown; each try opens the setup if it is not
        // open yet and presses its Pair button.
        const bool asked = test::pumpUntil ([&]
        {
            const auto dialog = test::runCommand ({ "xdotool", "search", "--name", "Bridge Setup$" }).trim();

            if (dialog.isEmpty())
            {
                clickAt (editor->getScreenPosition().translated (setupX, setupY));
            }
            else
            {
                const auto geometry = test::runCommand ({ "xdotool", "getwindowgeometry", dialog.upToFirstOccurrenceOf ("\n", false, false) });
                const auto position = geometry.fromFirstOccurrenceOf ("Position:", false, false).upToFirstOccurrenceOf ("(", false, false).trim();
                clickAt ({ position.upToFirstOccurrenceOf (",", false, false).getIntValue() + pairX,
                           position.fromFirstOccurrenceOf (",", false, false).getIntValue() + pairY });
            }

            return test::pumpUntil ([&] { return bridge.getSilentConnectionCount() > silentBefore; }, 1000);
        }, 30000);
        ASSERT_TRUE (asked) << "run " << run << ": the bridge was never asked to pair";

        // The host closes the editor (and with it the dialog), then releases the instance and the module.
        const auto unloadMs = testing::closeEditorAndRelease (editor, loaded);
        longestMs = std::max (longestMs, unloadMs);

        ASSERT_LT (unloadMs, 500.0) << "run " << run;
    }

    RecordProperty ("longest_unload_ms", std::to_string (static_cast<int> (longestMs)));
}

} // namespace
} // namespace korvalin
