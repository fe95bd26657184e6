/*
 * Checks both directions of traffic between the plug-in editor and its processor. For the inward
 * direction a test puts a palette, frame, parameter or bridge file in place, calls refresh() by
 * hand and reads what the editor now holds through `access`. Frames and light parameters arrive on
 * the next call, but the palette and the bridge file's channels arrive only on some calls, so the
 * number of refreshes before an assertion matters. For the outward direction a test clicks Connect
 * and pumps the message loop, or calls the analyzer's callbacks, which act at once.
 */
#include "processor/files/BridgeFile.h"
#include "records/DefaultBandColours.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"
#include "ui/editor/StatusLine.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

/** A plug-in editor whose refresh the test drives by hand (it is not on screen, so no vertical blank calls it). */
class KorvalinSyncEditorRefresh : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    // Writes a bridge file listing `count` channel ids from 10 upwards, so 3 gives 10, 11 and 12.
    // The editor shows one light per id. The result is false when the write fails, which callers
    // assert on before they refresh.
    static bool writeBridgeWithChannels (int count)
    {
        juce::Array<int> ids;
        for (int i = 0; i < count; ++i)
            ids.add (10 + i);
        return writeBridgeFile ("127.0.0.1", "kvTestApplicationKey-0123456789abcdefghij",
                                "00112233445566778899AABBCCDDEEFF", "ent-1", ids).wasOk();
    }

    juce::String status() { return access.statusLabel().getText(); }
};

Palette paletteOf (uint32_t rgb)
{
    Palette palette;
    palette.count = 1;
    palette.rgb[0] = rgb;
    return palette;
}

// The reading calls are 1, 17 and 33, those where (call - 1) is a multiple of 16. Each test gets a
// new editor, so the count starts afresh here, and one extra refresh anywhere would shift all the
// later expectations.
TEST_F (KorvalinSyncEditorRefresh, SlowSettingsAreReadOnTheFirstAndEverySixteenthCall)
{
    processor->setPalette (paletteOf (0x111111));
    refresh();   // call 1
    EXPECT_EQ (access.palette().rgb[0], 0x111111u);
    EXPECT_EQ (access.lightCount(), 0);

    // Both slow sources change right after a reading call, so they have to stay unseen for the
    // longest possible stretch, the 15 calls that follow.
    ASSERT_TRUE (writeBridgeWithChannels (3));
    processor->setPalette (paletteOf (0x222222));
    refresh (15);   // calls 2 to 16
    EXPECT_EQ (access.palette().rgb[0], 0x111111u);
    EXPECT_EQ (access.lightCount(), 0);

    refresh();   // call 17
    EXPECT_EQ (access.palette().rgb[0], 0x222222u);
    EXPECT_EQ (access.lightCount(), 3);
    EXPECT_EQ (access.channelMap().count, 3);

    processor->setPalette (paletteOf (0x333333));
    refresh (15);   // calls 18 to 32
    EXPECT_EQ (access.palette().rgb[0], 0x222222u);
    refresh();   // call 33
    EXPECT_EQ (access.palette().rgb[0], 0x333333u);
}

TEST_F (KorvalinSyncEditorRefresh, EveryCallTakesTheNewestFrame)
{
    auto frame = initAnalysisFrame();
    frame.bpm = 133.0;
    frame.frameIndex = 41;
    processor->frameBuffer.write (frame);
    refresh();
    EXPECT_EQ (access.latestFrame().frameIndex, 41);

    frame.frameIndex = 42;
    processor->frameBuffer.write (frame);
    refresh();
    EXPECT_EQ (access.latestFrame().frameIndex, 42);

    // No newer frame: the one held before stays.
    refresh();
    EXPECT_EQ (access.latestFrame().frameIndex, 42);
}

// Light i of n takes band i * 6 / n, rounded down. With 8 lights, light 1 gives 6 / 8 = 0, light 4
// gives 24 / 8 = 3 and light 5 gives 30 / 8 = 3, so bands 0 and 3 have two lights each.
TEST_F (KorvalinSyncEditorRefresh, PreviewSpreadsEightLightsOverSixBands)
{
    // The file has to exist before the first refresh, because that call reads it and the next
    // reading call is the 17th.
    ASSERT_TRUE (writeBridgeWithChannels (8));
    auto frame = initAnalysisFrame();
    for (auto& band : frame.bands)
        band.gated = 1.0f;
    processor->frameBuffer.write (frame);
    refresh();

    ASSERT_EQ (access.lightCount(), 8);
    const int expectedBands[] = { 0, 0, 1, 2, 3, 3, 4, 5 };

    for (int light = 0; light < 8; ++light)
    {
        EXPECT_EQ (access.channelMap().band[light], expectedBands[light]) << light;
        const auto rgb = getDefaultBandColour (expectedBands[light], 6);
        EXPECT_EQ (access.swatchColours()[light], juce::Colour::fromFloatRGBA (rgb.red, rgb.green, rgb.blue, 1.0f).getARGB())
            << light;
        // The default floor alone gives 0.12, so a level above 0.2 shows that the gated band is
        // driving the light.
        EXPECT_GT (access.swatchLevels()[light], 0.2f) << light;
    }
}

TEST_F (KorvalinSyncEditorRefresh, PreviewFollowsTheLightParameters)
{
    ASSERT_TRUE (writeBridgeWithChannels (2));
    auto frame = initAnalysisFrame();
    frame.silent = true;
    processor->frameBuffer.write (frame);

    refresh();
    EXPECT_NEAR (access.swatchLevels()[0], 0.12f, 1.0e-5f);   // the default floor, also on silence

    // This change has to show on call 2, well before the next slow read at call 17, so the light
    // parameters cannot be moved in with the slow settings.
    setParameter (*processor, "brightnessFloor", 0.4f);
    refresh();
    EXPECT_NEAR (access.swatchLevels()[0], 0.4f, 1.0e-5f);

    // Band 0's own effect, Strobe, in its off half; light 1 (band 3) keeps the global Direct.
    frame.beatPhase = 0.15f;
    processor->frameBuffer.write (frame);
    setParameter (*processor, "bandEffect0", 3.0f);
    refresh();
    // The strobe's off half scales the floor as well: 0.4 * 0.08 = 0.032, so a light may go below
    // the brightness floor. Light 1 of 2 maps to band 1 * 6 / 2 = 3 and is untouched by band 0's
    // effect.
    EXPECT_NEAR (access.swatchLevels()[0], 0.4f * 0.08f, 1.0e-5f);
    EXPECT_NEAR (access.swatchLevels()[1], 0.4f, 1.0e-5f);
}

TEST_F (KorvalinSyncEditorRefresh, StatusLineCountsTheInstancesInTheProcess)
{
    refresh();
    EXPECT_EQ (status(), "idle   |   1 instance(s)");

    // A processor counts from its construction to its destruction, with no editor or prepareToPlay
    // needed. The exact numbers hold only if no other processor is alive in the test program.
    auto second = std::make_unique<KorvalinSyncProcessor>();
    refresh();
    EXPECT_EQ (status(), "idle   |   2 instance(s)");

    second.reset();
    refresh();
    EXPECT_EQ (status(), "idle   |   1 instance(s)");
    EXPECT_EQ (access.connectButton().getButtonText(), "Connect");
}

TEST (StatusLine, TextForEachStreamState)
{
    EXPECT_EQ (makeStatusLine (StreamState::idle, {}, 2), "idle   |   2 instance(s)");
    EXPECT_EQ (makeStatusLine (StreamState::connected, {}, 1), "STREAMING | bridge connected   |   1 instance(s)");
    // The detail text is placed between the state and the instance count, and the count comes last
    // in each of the three states.
    EXPECT_EQ (makeStatusLine (StreamState::connecting, "reconnecting to bridge", 3),
               "connecting... reconnecting to bridge   |   3 instance(s)");
}

TEST_F (KorvalinSyncEditorRefresh, ConnectWithoutABridgeFileShowsWhereToPutIt)
{
    refresh();
    // triggerClick only posts the click as a message, so nothing has happened until the message
    // loop is pumped.
    access.connectButton().triggerClick();
    test::pumpMessages (20);

    // The three escaped bytes are the UTF-8 form of a right arrow. They need fromUTF8, since a
    // juce::String made from a plain char pointer expects ASCII.
    const auto hint = juce::String::fromUTF8 ("Add bridge.json \xe2\x86\x92 ")
                    + KorvalinSyncProcessor::getBridgeFile().getFullPathName();
    EXPECT_EQ (status(), hint);
    EXPECT_TRUE (status().contains (home.getProductFolder().getFullPathName()));
    EXPECT_FALSE (processor->bus->isStreaming());

    // The refreshes that follow leave it readable.
    refresh (30);
    // Those were calls 2 to 31, which include the slow read at call 17, so neither kind of refresh
    // may put the idle line back over the hint.
    EXPECT_EQ (status(), hint);
    EXPECT_EQ (access.connectButton().getButtonText(), "Connect");
}

TEST_F (KorvalinSyncEditorRefresh, IncompleteBridgeFileAlsoShowsTheHint)
{
    // Here the file exists and was written successfully, so its presence alone is not enough for
    // Connect to start streaming.
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", "", "", "ent-1", { 1, 2 }));
    access.connectButton().triggerClick();
    test::pumpMessages (20);
    EXPECT_TRUE (status().startsWith (juce::String::fromUTF8 ("Add bridge.json \xe2\x86\x92 ")));
    EXPECT_FALSE (processor->bus->isStreaming());
}

TEST_F (KorvalinSyncEditorRefresh, GateDragSetsTheBandsThresholdParameter)
{
    auto* threshold = processor->parameters.getParameter ("bandThresh3");
    ASSERT_NE (threshold, nullptr);

    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override { heard.push_back (newValue); }
        void parameterGestureChanged (int, bool) override { ++gestures; }
        std::vector<float> heard;
        int gestures = 0;
    } listener;
    threshold->addListener (&listener);

    // Through the view's callback, as a drag step reports it.
    ASSERT_TRUE (access.analyzer().onGateChanged != nullptr);
    access.analyzer().onGateChanged (3, 0.5f);

    // The callback takes the threshold in the parameter's own units, and the raw value is in those
    // units too. Listeners hear the normalised 0 to 1 value, hence the conversion two checks
    // below.
    EXPECT_NEAR (processor->parameters.getRawParameterValue ("bandThresh3")->load(), 0.5f, 1.0e-6f);
    ASSERT_EQ (listener.heard.size(), 1u);
    EXPECT_NEAR (listener.heard[0], threshold->convertTo0to1 (0.5f), 1.0e-6f);
    // One callback is one step of a drag, so it sends a single value change and opens or closes no
    // gesture of its own.
    EXPECT_EQ (listener.gestures, 0);

    // No such band: nothing changes.
    access.analyzer().onGateChanged (12, 0.5f);
    access.analyzer().onGateChanged (-1, 0.5f);
    EXPECT_EQ (listener.heard.size(), 1u);
    threshold->removeListener (&listener);
}

TEST_F (KorvalinSyncEditorRefresh, BandChangesReachTheProcessor)
{
    auto layout = makeDefaultBandConfig();
    layout.count = 4;
    layout.bands[3].hiHz = 20000.0f;

    ASSERT_TRUE (access.analyzer().onBandsChanged != nullptr);
    // The layout is handed over inside the callback, so the processor has it without any refresh.
    access.analyzer().onBandsChanged (layout);
    EXPECT_EQ (processor->bandLayout.count, 4);
    EXPECT_EQ (processor->bandLayout.bands[3].hiHz, 20000.0f);
}

TEST_F (KorvalinSyncEditorRefresh, PlugInLeavesTheSysAudioButtonAlone)
{
    // Setting the flag directly, instead of calling setSystemAudioEnabled, changes only what the
    // refresh sees. It is put back before the fixture destroys the processor.
    processor->systemAudioEnabled = true;   // as if switched on elsewhere; the plug-in never shows it
    refresh();
    EXPECT_FALSE (access.sysAudioButton().isVisible());
    EXPECT_EQ (access.sysAudioButton().getButtonText(), "Sys Audio");
    processor->systemAudioEnabled = false;
}

} // namespace
} // namespace korvalin
