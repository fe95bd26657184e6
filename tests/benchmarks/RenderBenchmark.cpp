/*
 * Times the rendering of lights and the encoding of their packet, first apart and then together.
 * The frames, slots and output arrays are made before the timed loops and kept through them, so
 * each pass continues from the beat position the last one left. No bus takes part, so nothing is
 * merged or sent.
 */
#include "engine/bridge/HueStreamEncoder.h"
#include "engine/bus/InstanceBandColours.h"
#include "engine/bus/InstanceSlot.h"
#include "engine/render/LightRendering.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace korvalin
{
namespace
{

// A busy frame: every band active with hits, a drop under way, hue breath and a per-band effect mix.
AnalysisFrame busyFrame()
{
    auto frame = initAnalysisFrame();
    frame.section = Building;
    frame.sectionIntensity = 0.7f;
    frame.dropFlash = 0.4f;
    frame.hitDensity = 0.5f;
    frame.dynamicsRatio = 1.2f;

    for (int b = 0; b < frame.bandCount; ++b)
    {
        // Gives each band its own level, from 0.2 for band 0 to 0.5 for band 3, so the bands are
        // not all alike.
        frame.bands[b].gated = 0.2f + 0.1f * static_cast<float> (b);
        frame.bands[b].hit = 0.3f;
    }

    return frame;
}

// Only bands 1 and 3 get an effect of their own; the others keep what a default EffectSelection
// holds.
EffectSelection mixedEffects()
{
    EffectSelection effects;
    effects.effectMode = waveEffect;
    effects.bandEffect[1] = 2;  // Pulse
    effects.bandEffect[3] = 3;  // Strobe
    return effects;
}

// One instance's rendering in one tick: its band colours, then its zone of `lights` lights.
void renderInstance (InstanceSlot& slot, AnalysisFrame& frame, int lights, LightRecord (&output)[maxChannels])
{
    // The frame is the caller's, so the advance lasts: 25 calls make one beat. The phase must be
    // set again after it, as the fraction of the new position.
    frame.beatPosition += 0.04;
    frame.beatPhase = static_cast<float> (frame.beatPosition - static_cast<double> (static_cast<int> (frame.beatPosition)));

    const auto colours = buildBandColours (slot, frame);
    buildSpreadFrame (frame, lights, 0, 0, LightLevelTuning {}, mixedEffects(), colours, output);
}

void renderOneInstance (benchmark::State& state)
{
    InstanceSlot slot (1);
    auto frame = busyFrame();
    LightRecord output[maxChannels] {};
    const auto lights = static_cast<int> (state.range (0));

    for (auto _ : state)
    {
        renderInstance (slot, frame, lights, output);
        benchmark::DoNotOptimize (output);
    }
}
BENCHMARK (renderOneInstance)->Arg (20)->Arg (64);

void encodeTwentyLights (benchmark::State& state)
{
    LightRecord lights[maxChannels] {};
    // The last value differs per light and fits 16 bits up to index 65, where it is 65000.
    for (int i = 0; i < maxChannels; ++i)
        lights[i] = { static_cast<uint8_t> (i), 20495, 21561, static_cast<uint16_t> (i * 1000) };

    const juce::String id ("1a8d99cc-967b-44f2-9202-43f976c0fa6b");
    uint8_t sequence = 0;

    for (auto _ : state)
    {
        // The counter is an unsigned byte, so after 255 it goes back to 0, which is well defined.
        // Only the first 20 entries are asked for.
        auto packet = encodeHueStream (sequence++, id, lights, 20);
        benchmark::DoNotOptimize (packet.getData());
    }
}
BENCHMARK (encodeTwentyLights);

// The rendering share of one bus tick: eight instances of 20 lights, then the one packet.
void eightInstancesOfTwentyLights (benchmark::State& state)
{
    std::vector<std::unique_ptr<InstanceSlot>> slots;
    std::vector<AnalysisFrame> frames;

    for (int i = 0; i < 8; ++i)
    {
        // Held by pointer, so the slots stay where they are when the vector grows.
        slots.push_back (std::make_unique<InstanceSlot> (i + 1));
        frames.push_back (busyFrame());
    }

    LightRecord output[maxChannels] {};
    const juce::String id ("1a8d99cc-967b-44f2-9202-43f976c0fa6b");
    uint8_t sequence = 0;

    for (auto _ : state)
    {
        // All eight render into the same array with no merging between them; the packet is encoded
        // from what it holds after the eighth.
        for (size_t i = 0; i < slots.size(); ++i)
            renderInstance (*slots[i], frames[i], 20, output);

        auto packet = encodeHueStream (sequence++, id, output, 20);
        benchmark::DoNotOptimize (packet.getData());
    }
}
BENCHMARK (eightInstancesOfTwentyLights);

} // namespace
} // namespace korvalin
