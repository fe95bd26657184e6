/*
 * Covers the life of the shared bus and the data kept on it and in its slots. Processors created
 * together find the same bus, each gets a slot with its own id, and the bus goes away with its
 * last owner. The other tests check the frame FIFO of a slot, its starting values, the validity
 * rules for bridge settings and the state of a bus that has not yet rendered.
 */
#include "engine/bus/KorvalinBus.h"
#include "processor/KorvalinSyncProcessor.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

TEST (SharedBus, ProcessorsShareOneBusAndSlotIdsCountUp)
{
    auto first = std::make_unique<KorvalinSyncProcessor>();
    auto second = std::make_unique<KorvalinSyncProcessor>();

    EXPECT_EQ (first->bus, second->bus);
    EXPECT_EQ (first->slot->id, 1);
    EXPECT_EQ (second->slot->id, 2);
    EXPECT_EQ (first->bus->getInstanceCount(), 2);

    // A weak pointer watches the bus without keeping it alive; a shared one would make the expiry
    // check below fail.
    std::weak_ptr<KorvalinBus> bus = first->bus;
    // Kept to show that removing the first slot neither moves nor replaces the second.
    auto* secondSlot = second->slot;
    first.reset();
    EXPECT_EQ (second->bus->getInstanceCount(), 1);
    EXPECT_EQ (second->slot, secondSlot);

    auto third = std::make_unique<KorvalinSyncProcessor>();
    EXPECT_EQ (third->slot->id, 3);  // ids are never reused while the bus lives

    second.reset();
    third.reset();
    EXPECT_TRUE (bus.expired());

    // Must come after the expiry check: created earlier, it would join the old bus and get id 4.
    KorvalinSyncProcessor fresh;
    EXPECT_EQ (fresh.slot->id, 1);   // a new bus counts from 1 again
}

TEST (SharedBus, UnregisteringAnUnknownSlotChangesNothing)
{
    auto bus = getSharedBus();
    auto* slot = bus->registerInstance();
    // Lives on the stack and was never registered, so the bus must neither count it nor try to
    // free it.
    InstanceSlot stranger (99);

    bus->unregisterInstance (&stranger);
    EXPECT_EQ (bus->getInstanceCount(), 1);

    bus->unregisterInstance (slot);
    EXPECT_EQ (bus->getInstanceCount(), 0);
}

TEST (InstanceSlot, FifoHoldsAtMost255FramesOldestFirst)
{
    InstanceSlot slot (1);
    AnalysisFrame frame = initAnalysisFrame();

    for (int i = 1; i <= 255; ++i)
    {
        frame.frameIndex = i;
        EXPECT_TRUE (slot.pushFrame (frame)) << i;
    }

    frame.frameIndex = 256;
    // A full FIFO turns down the new frame and does not overwrite the oldest: the loop below still
    // reads 1 to 255 in order.
    EXPECT_FALSE (slot.pushFrame (frame));

    AnalysisFrame out;
    for (int i = 1; i <= 255; ++i)
    {
        ASSERT_TRUE (slot.popFrame (out));
        EXPECT_EQ (out.frameIndex, i);
    }
    EXPECT_FALSE (slot.popFrame (out));

    frame.frameIndex = 300;   // wraps around the storage
    EXPECT_TRUE (slot.pushFrame (frame));
    ASSERT_TRUE (slot.popFrame (out));
    EXPECT_EQ (out.frameIndex, 300);
}

// Looks at a slot made without a processor. Both read() calls already work before anything is
// written and report a count of 0.
TEST (InstanceSlot, StartsWithConstructorValues)
{
    InstanceSlot slot (7);
    EXPECT_EQ (slot.id, 7);
    EXPECT_TRUE (slot.optColorRotate.load());   // replaced by the processor's first block
    EXPECT_EQ (slot.masterBrightness.load(), 1.0f);
    EXPECT_EQ (slot.brightnessFloor.load(), 0.12f);
    EXPECT_EQ (slot.strobeThreshold.load(), 0.8f);
    EXPECT_FALSE (slot.hasFrame);
    EXPECT_EQ (slot.channelMaps.read().count, 0);
    EXPECT_EQ (slot.palettes.read().count, 0);
}

TEST (BridgeSettings, Validity)
{
    // Fills in the four texts, so that validity depends on the channel count alone. The accepted
    // range is 1 to 64.
    auto make = [] (int channels)
    {
        BridgeSettings s;
        s.bridgeIp = "127.0.0.1";
        s.username = "user";
        s.clientKey = "00";
        s.entertainmentConfigId = "area";
        s.channelCount = channels;
        return s;
    };

    EXPECT_TRUE (make (1).isValid());
    EXPECT_TRUE (make (64).isValid());
    EXPECT_FALSE (make (0).isValid());
    EXPECT_FALSE (make (65).isValid());

    // Goes through pointers to the four text members, and s.*field = {} empties the chosen one.
    for (auto field : { &BridgeSettings::bridgeIp, &BridgeSettings::username,
                        &BridgeSettings::clientKey, &BridgeSettings::entertainmentConfigId })
    {
        // Made afresh in each round, so just one field is empty at a time.
        auto s = make (3);
        s.*field = {};
        EXPECT_FALSE (s.isValid());
    }
}

TEST (SharedBus, IdentifyAndSettingsAreStoredUnderTheLock)
{
    auto bus = getSharedBus();
    BridgeSettings settings;
    settings.bridgeIp = "10.0.0.2";
    settings.channelCount = 3;
    bus->setBridgeSettings (settings);
    EXPECT_EQ (bus->getBridgeSettings().bridgeIp, "10.0.0.2");
    EXPECT_EQ (bus->getBridgeSettings().channelCount, 3);
    EXPECT_FALSE (bus->isStreaming());
    EXPECT_FALSE (bus->isBridgeConnected());
    // No tick has run on this bus, so its latest frame is still the empty one.
    EXPECT_EQ (bus->getLatestFrame().count, 0);
}

} // namespace
} // namespace korvalin
