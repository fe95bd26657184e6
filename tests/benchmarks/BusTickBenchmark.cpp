/*
 * Times a tick of the shared bus for several counts of instances and lights. Setup gives the bus
 * its loopback settings and registers the slots; each timed pass then pushes two made-up frames
 * into every slot and lets the bus render them. The slots are unregistered once the loop ends.
 */
#include "engine/bus/KorvalinBus.h"
#include "support/LoopbackBridgeSettings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace korvalin
{
namespace
{

AnalysisFrame musicFrame (int index)
{
    auto frame = initAnalysisFrame();
    frame.frameIndex = index;
    frame.section = Building;
    frame.sectionIntensity = 0.6f;
    frame.beatPosition = index * 0.02;
    // The fraction of the beat: index 60 gives position 1.2 and phase 0.2. Truncating works as a
    // floor here because the index is not negative.
    frame.beatPhase = static_cast<float> (frame.beatPosition - static_cast<int> (frame.beatPosition));
    frame.level = 0.5f;
    for (int b = 0; b < frame.bandCount; ++b)
        frame.bands[b] = { 0.4f, 0.3f + 0.05f * b, 0.5f, 0.2f };
    return frame;
}

/** One tick without the network: draining two frames per instance, rendering, options, merging, encoding. */
void busTick (benchmark::State& state)
{
    const auto instances = static_cast<int> (state.range (0));
    const auto lights = static_cast<int> (state.range (1));

    auto bus = getSharedBus();
    auto settings = test::makeLoopbackBridgeSettings (lights, 0);
    settings.entertainmentConfigId = "00000000-0000-0000-0000-000000000001";
    bus->setBridgeSettings (settings);

    std::vector<InstanceSlot*> slots;
    for (int i = 0; i < instances; ++i)
    {
        auto* slot = bus->registerInstance();
        slot->optAutoStrobe = true;
        // Spreads the policies 0, 1 and 2 over the instances, so eight of them get 0, 1, 2, 0, 1,
        // 2, 0, 1.
        slot->mergePolicy = i % 3;
        slots.push_back (slot);
    }

    LightRecord merged[maxChannels] {};
    LightRecord work[maxChannels] {};
    int index = 0;

    for (auto _ : state)
    {
        for (auto* slot : slots)
        {
            // One index runs through all slots, so no two frames are alike and each slot sees its
            // beat move forward: with eight slots, by 0.32 from tick to tick.
            slot->pushFrame (musicFrame (++index));
            slot->pushFrame (musicFrame (++index));
        }

        bus->renderAndSend (merged, work);
        benchmark::DoNotOptimize (merged);
    }

    for (auto* slot : slots)
        bus->unregisterInstance (slot);
}

BENCHMARK (busTick)->Args ({ 8, 20 })->Args ({ 1, 64 })->Args ({ 8, 64 })->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace korvalin
