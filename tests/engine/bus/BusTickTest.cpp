/*
 * Drives the bus by hand, one tick at a time, and checks the light frame it publishes. In the
 * BusTick tests, frames pushed into a slot's FIFO are drained by renderAndSend, and the result is
 * read back with getLatestFrame. The remaining tests call the merge and effect functions directly
 * on a local InstanceSlot, where fade levels, holds and positions carry over from call to call.
 * Times are counted in ticks of 0.02 s, so the tests do not depend on a clock.
 */
#include "engine/bus/InstanceLightOptions.h"
#include "engine/bus/KorvalinBus.h"
#include "engine/render/MergeLight.h"
#include "support/LoopbackBridgeSettings.h"
#include "support/SectionPrinting.h"

#include <gtest/gtest.h>

namespace korvalin
{

// Gives the tests a view of the bus's sequence number. It stands outside the unnamed namespace, so
// that another header can name it, for instance as a friend.
struct KorvalinBusTestAccess
{
    static uint8_t sequence (const KorvalinBus& bus) { return bus.sequence; }
};

namespace
{

class BusTick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus = getSharedBus();
        setChannels (4);
    }

    // Every pointer still in the list must belong to a registered slot. A test that unregisters a
    // slot itself has to take it off the list as well.
    void TearDown() override
    {
        for (auto* s : registered)
            bus->unregisterInstance (s);
    }

    void setChannels (int count)
    {
        bus->setBridgeSettings (test::makeLoopbackBridgeSettings (count));
    }

    // The bus hands out the slot, and the list holds only pointers, so the returned reference
    // stays good when the list grows.
    InstanceSlot& addSlot()
    {
        registered.push_back (bus->registerInstance());
        return *registered.back();
    }

    static AnalysisFrame loudFrame (SectionState section = Calm)
    {
        auto frame = initAnalysisFrame();
        frame.section = section;
        frame.level = 0.9f;
        for (int b = 0; b < frame.bandCount; ++b)
            frame.bands[b] = { 0.9f, 0.9f, 0.9f, 0.5f };
        return frame;
    }

    // Runs one tick and returns the frame it published. The two member arrays are just the working
    // space that renderAndSend asks for.
    LightFrame tick()
    {
        bus->renderAndSend (merged, instance);
        return bus->getLatestFrame();
    }

    std::shared_ptr<KorvalinBus> bus;
    std::vector<InstanceSlot*> registered;
    LightRecord merged[maxChannels] {};
    LightRecord instance[maxChannels] {};
};

TEST_F (BusTick, WithoutSlotsOrFramesEveryLightIsDarkWithItsChannelId)
{
    auto frame = tick();
    ASSERT_EQ (frame.count, 4);

    addSlot();   // registered, but no frame yet: contributes nothing
    frame = tick();
    ASSERT_EQ (frame.count, 4);

    for (int i = 0; i < 4; ++i)
    {
        // The loopback settings number their channels from 10, so a light's id differs from its
        // index and a mix-up would show.
        EXPECT_EQ (frame.lights[i].channelId, 10 + i);
        EXPECT_EQ (frame.lights[i].brightness, 0);
        EXPECT_EQ (frame.lights[i].x, 0);
    }
    // Entries past the count stay zeroed: the fifth light has id 0, not 14.
    EXPECT_EQ (frame.lights[4].channelId, 0);
}

TEST_F (BusTick, ChannelCountZeroPublishesAnEmptyFrameAndKeepsTheSequence)
{
    const auto before = KorvalinBusTestAccess::sequence (*bus);
    tick();
    // The cast wraps the expected value as the 8-bit counter does: after 255 comes 0, whereas
    // before + 1 alone would be the int 256.
    EXPECT_EQ (KorvalinBusTestAccess::sequence (*bus), static_cast<uint8_t> (before + 1));

    setChannels (0);
    const auto frame = tick();
    EXPECT_EQ (frame.count, 0);
    // Two ticks have run, but only the one with channels moved the counter.
    EXPECT_EQ (KorvalinBusTestAccess::sequence (*bus), static_cast<uint8_t> (before + 1));
}

TEST_F (BusTick, LoudFramesLightTheLightsAndTheFifoIsDrainedOldestFirst)
{
    auto& slot = addSlot();
    // 255 frames fill the FIFO, and a single tick must take them all, leaving the last one pushed
    // as latestFrame.
    for (int i = 1; i <= 255; ++i)
    {
        auto frame = loudFrame();
        frame.frameIndex = i;
        ASSERT_TRUE (slot.pushFrame (frame));
    }

    const auto loud = tick();
    EXPECT_TRUE (slot.hasFrame);
    EXPECT_EQ (slot.latestFrame.frameIndex, 255);
    EXPECT_EQ (slot.frameFifo.getNumReady(), 0);

    // One weak band serves as the comparison: the loud frame must come out brighter on each of the
    // four lights.
    auto quietFrame = initAnalysisFrame();
    quietFrame.bands[0] = { 0.05f, 0.05f, 0.05f, 0.0f };
    ASSERT_TRUE (slot.pushFrame (quietFrame));
    const auto quiet = tick();

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GT (loud.lights[i].brightness, 0) << i;
        EXPECT_GT (loud.lights[i].brightness, quiet.lights[i].brightness) << i;
    }
}

TEST_F (BusTick, IdentifyShowsWhiteForFiftyTicksAndWaitsWhileBeyondTheLights)
{
    bus->identifyChannel (2);

    // Fifty ticks of 0.02 s make one second of white. No slot is registered, so any light seen
    // here comes from identify, and the tick after it is dark again.
    for (int t = 0; t < 50; ++t)
    {
        const auto frame = tick();
        EXPECT_EQ (frame.lights[2].brightness, 65535) << t;
        EXPECT_EQ (frame.lights[2].x, flashWhiteX);
        EXPECT_EQ (frame.lights[2].y, flashWhiteY);
        EXPECT_EQ (frame.lights[2].channelId, 12);
    }
    EXPECT_EQ (tick().lights[2].brightness, 0);

    bus->identifyChannel (5);       // beyond the four lights: stays pending
    tick();
    // With six lights, index 5 exists, and the request made before now takes effect.
    setChannels (6);
    EXPECT_EQ (tick().lights[5].brightness, 65535);
}

TEST_F (BusTick, DropFlashOnEnteringSustainedFromTensionButNotFromCalm)
{
    struct Case { SectionState before; bool flashes; };
    const Case cases[] { { Building, true }, { Falling, true }, { Breakdown, true }, { Calm, false }, { Sustained, false } };

    for (const auto& c : cases)
    {
        // A new slot for each case keeps the section of the previous case from counting as the one
        // before.
        auto& slot = addSlot();
        slot.optDropFlash = true;
        ASSERT_TRUE (slot.pushFrame (loudFrame (c.before)));
        // Both frames wait in the FIFO for the same tick, so the change of section must be noticed
        // while draining. Comparing only the newest frame of each tick would miss it.
        ASSERT_TRUE (slot.pushFrame (loudFrame (Sustained)));
        tick();

        if (c.flashes)
        {
            // One tick of fading at 120 BPM: 0.02 / 0.5.
            EXPECT_NEAR (slot.dropFlashLevel, 1.0f - 0.04f, 1.0e-6f) << ::testing::PrintToString (c.before);
        }
        else
        {
            EXPECT_EQ (slot.dropFlashLevel, 0.0f) << ::testing::PrintToString (c.before);
        }

        bus->unregisterInstance (&slot);
        // Keeps TearDown from unregistering this slot a second time.
        registered.pop_back();
    }
}

TEST_F (BusTick, DropFlashRaisesEveryLightTowardWhiteAndFadesOverOneBeat)
{
    InstanceSlot slot (1);
    slot.dropFlashLevel = 1.0f;
    auto frame = loudFrame (Sustained);
    frame.bpm = 120.0;
    LightRecord lights[maxChannels] {};
    // Light 0 starts dim and light 1 fully dark; at level 1 both must reach full brightness.
    lights[0] = { 1, 0, 0, 100 };

    applyDropFlash (slot, frame, true, lights, 2);
    EXPECT_EQ (lights[0].x, flashWhiteX);
    EXPECT_EQ (lights[0].y, flashWhiteY);
    EXPECT_EQ (lights[0].brightness, 65535);
    EXPECT_EQ (lights[1].brightness, 65535);

    // Starts at 1 because the call above has already faded the level once. Each tick takes 0.02 /
    // 0.5 = 0.04, so 1 / 0.04 = 25 ticks reach zero. Rounding may shift that by one.
    int ticks = 1;
    // The limit of 1000 ends the loop even if the level never gets to zero.
    while (slot.dropFlashLevel > 0.0f && ticks < 1000)
    {
        applyDropFlash (slot, frame, false, lights, 2);   // fades whether or not the option is on
        ++ticks;
    }
    EXPECT_NEAR (ticks, 25, 1);   // 0.5 s at 50 ticks a second
}

// Max takes colour and brightness from the brighter light. Additive sums the brightness, so 30000
// + 40000 is capped at 65535, and takes the colour of the brighter one. Priority keeps the merged
// light as soon as it is lit at all: 5 stands against 50000.
TEST (MergeLight, Policies)
{
    struct Case { int policy; LightRecord merged; LightRecord instance; LightRecord expected; };
    const Case cases[] {
        { mergeMax, { 1, 10, 10, 100 }, { 1, 20, 20, 200 }, { 1, 20, 20, 200 } },
        { mergeMax, { 1, 10, 10, 200 }, { 1, 20, 20, 200 }, { 1, 10, 10, 200 } },     // tie: first wins
        { 7, { 1, 10, 10, 100 }, { 1, 20, 20, 200 }, { 1, 20, 20, 200 } },            // unknown merges as Max
        { mergeAdditive, { 1, 10, 10, 30000 }, { 1, 20, 20, 40000 }, { 1, 20, 20, 65535 } },
        { mergeAdditive, { 1, 10, 10, 40000 }, { 1, 20, 20, 30000 }, { 1, 10, 10, 65535 } },
        { mergeAdditive, { 1, 10, 10, 100 }, { 1, 20, 20, 50 }, { 1, 10, 10, 150 } },
        { mergePriority, { 1, 10, 10, 0 }, { 1, 20, 20, 50 }, { 1, 20, 20, 50 } },
        { mergePriority, { 1, 10, 10, 5 }, { 1, 20, 20, 50000 }, { 1, 10, 10, 5 } },
    };

    for (const auto& c : cases)
    {
        auto merged = c.merged;
        mergeLight (merged, c.instance, c.policy);
        EXPECT_EQ (merged.x, c.expected.x) << c.policy;
        EXPECT_EQ (merged.y, c.expected.y) << c.policy;
        EXPECT_EQ (merged.brightness, c.expected.brightness) << c.policy;
        EXPECT_EQ (merged.channelId, 1);
    }
}

// Counts how often the strobe turns from off to on within one beat. The level is set to 1
// directly, so the arming rules play no part.
int flashesPerBeatAt (double bpm)
{
    InstanceSlot slot (1);
    slot.strobeLevel = 1.0f;
    auto frame = initAnalysisFrame();
    frame.bpm = bpm;

    int onsets = 0;
    bool wasOn = false;
    constexpr int steps = 4000;

    for (int step = 0; step < steps; ++step)    // beats 1 to 2, finely sampled
    {
        // The position goes from 1.0 to 1.99975 in steps of 0.00025. Beat 2 itself is left out, so
        // a flash at the start of a beat is not counted twice.
        frame.beatPosition = 1.0 + step / static_cast<double> (steps);
        // Zeroed anew at every step; otherwise the white of an earlier flash would still read as
        // on.
        LightRecord lights[maxChannels] {};
        applyAutoStrobe (slot, frame, 1.0f, lights, 4);
        const bool on = lights[0].x == flashWhiteX;
        onsets += (on && ! wasOn) ? 1 : 0;
        wasOn = on;
    }

    return onsets;
}

TEST (AutoStrobe, FlashesTwicePerBeatAbove105BpmAndFourTimesBelow)
{
    EXPECT_EQ (flashesPerBeatAt (128.0), 2);
    EXPECT_EQ (flashesPerBeatAt (100.0), 4);
}

TEST (AutoStrobe, ArmsAtTheThresholdHoldsThenReleases)
{
    InstanceSlot slot (1);
    auto frame = initAnalysisFrame();
    frame.section = Building;
    frame.sectionIntensity = 0.85f;

    updateAutoStrobe (slot, frame, true, 0.8f);
    EXPECT_TRUE (slot.strobeArmed);
    // The first tick raises the level only to 0.25, so the strobe fades in instead of starting at
    // full strength.
    EXPECT_FLOAT_EQ (slot.strobeLevel, 0.25f);

    frame.sectionIntensity = 0.75f;   // below 0.8 but above the armed threshold 0.72
    updateAutoStrobe (slot, frame, true, 0.8f);
    // The hold is still at its full 0.8, because 0.75 counts as active once armed. An unarmed
    // strobe needs 0.8, and the gap stops it from flickering around the threshold.
    EXPECT_FLOAT_EQ (slot.strobeHold, 0.8f);

    frame.section = Calm;              // inactive: the hold counts down 0.8 s, then disarms
    int ticks = 0;
    while (slot.strobeArmed && ticks < 100)
    {
        updateAutoStrobe (slot, frame, true, 0.8f);
        ++ticks;
    }
    EXPECT_GE (ticks, 40);   // 0.8 s of hold at 0.02 a tick
    // Two ticks of slack cover rounding in the repeated subtraction and the tick that disarms.
    EXPECT_LE (ticks, 42);
}

TEST (CalmRoaming, SpotMovesOneLightEvery500TicksOnlyInCalmSound)
{
    InstanceSlot slot (1);
    auto frame = initAnalysisFrame();
    LightRecord lights[maxChannels] {};

    for (int t = 0; t < 500; ++t)
    {
        // The effect changes the lights in place, so the brightness is set back before each call.
        // Without this its changes would pile up over 500 ticks.
        for (int i = 0; i < 4; ++i)
            lights[i].brightness = 32768;
        applyCalmRoaming (slot, frame, true, lights, 4);
    }
    // 500 ticks move the spot by one light, 0.002 a tick. The tolerance takes up the rounding of
    // that long sum.
    EXPECT_NEAR (slot.roamPosition, 1.0f, 1.0e-3f);
    EXPECT_GT (lights[1].brightness, lights[0].brightness);
    EXPECT_GT (lights[1].brightness, lights[3].brightness);

    frame.silent = true;
    const auto position = slot.roamPosition;
    applyCalmRoaming (slot, frame, true, lights, 4);
    EXPECT_EQ (slot.roamPosition, position);

    frame.silent = false;
    // Silence is switched off again first, so this time the section alone must hold the spot
    // still.
    frame.section = Sustained;
    applyCalmRoaming (slot, frame, true, lights, 4);
    EXPECT_EQ (slot.roamPosition, position);
}

} // namespace
} // namespace korvalin
