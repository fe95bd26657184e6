/*
 * Carries out one tick of light output. Under busLock, renderAndSend empties each slot's frame
 * queue into the slot's state, renders the slot into the scratch array `instance` and merges that
 * into `merged`; the identify flash then overrides one light and the result is published through
 * lightFrames. Encoding and posting follow after the lock is released, using the caller's array
 * and local copies, so they do not hold up threads that want the settings or slots.
 */
#include "engine/bridge/HueStreamEncoder.h"
#include "engine/bus/InstanceBandColours.h"
#include "engine/bus/InstanceLightOptions.h"
#include "engine/bus/KorvalinBus.h"
#include "engine/render/BandColours.h"
#include "engine/render/EffectSelection.h"
#include "engine/render/LightLevelRule.h"
#include "engine/render/LightRendering.h"
#include "engine/render/MergeLight.h"

#include <algorithm>

namespace korvalin
{

// Called for each queued frame, not just the newest, so a boundary or drop in an earlier frame of
// the batch still leaves its mark on the slot.
void KorvalinBus::consumeAnalysisFrame (InstanceSlot& slot, const AnalysisFrame& frame) noexcept
{
    if (frame.sectionBoundary)
        slot.rotateRequest = true;

    // A drop: the music lands in a sustained peak after building, falling or a breakdown (not from calm).
    const bool fromTension = slot.prevSection == Building || slot.prevSection == Falling || slot.prevSection == Breakdown;

    if (frame.section == Sustained && fromTension)
        slot.dropFlashLevel = 1.0f;

    // Must follow the test above, which needs the section before this frame. For Building,
    // Sustained, Sustained the second frame sets the flash level; the third does not, as
    // prevSection is Sustained by then.
    slot.prevSection = frame.section;
    slot.latestFrame = frame;
    slot.hasFrame = true;
}

void KorvalinBus::drainFrameFifo (InstanceSlot& slot) noexcept
{
    const int ready = slot.frameFifo.getNumReady();

    if (ready <= 0)
        return;

    // The queue is a ring, so the ready frames may come as two runs: in a ring of 8, four frames
    // from position 6 are 6 and 7, then 0 and 1. Reading the runs in this order keeps arrival
    // order, on which the drop test depends.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    slot.frameFifo.prepareToRead (ready, start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        consumeAnalysisFrame (slot, slot.frameStorage[start1 + i]);

    for (int i = 0; i < size2; ++i)
        consumeAnalysisFrame (slot, slot.frameStorage[start2 + i]);

    // Given back only after the frames have been handled, since the writer may then reuse their
    // places.
    slot.frameFifo.finishedRead (size1 + size2);
}

void KorvalinBus::renderInstance (InstanceSlot& slot, LightRecord (&lights)[maxChannels], int lightCount) noexcept
{
    const auto& frame = slot.latestFrame;
    // The settings are independent atomics, so a tick may see one new value beside an old one; the
    // next tick loads them all again.
    constexpr auto relaxed = std::memory_order_relaxed;

    LightLevelTuning tuning;
    tuning.masterBrightness = slot.masterBrightness.load (relaxed);
    tuning.brightnessFloor = slot.brightnessFloor.load (relaxed);
    tuning.punch = slot.punch.load (relaxed);
    tuning.dynamics = slot.dynamics.load (relaxed);

    EffectSelection effects;
    effects.effectMode = slot.effectMode.load (relaxed);

    for (int band = 0; band < maxBands; ++band)
        effects.bandEffect[band] = static_cast<int8_t> (slot.bandEffect[static_cast<size_t> (band)].load (relaxed));

    const auto colours = buildBandColours (slot, frame);
    const auto map = slot.channelMaps.read();

    // Without map entries the slot's zone range decides where the frame goes; with a map, the zone
    // is not used.
    if (map.count < 1)
        buildSpreadFrame (frame, lightCount, slot.zoneStart.load (relaxed), slot.zoneCount.load (relaxed),
                          tuning, effects, colours, lights);
    else
        buildMappedFrame (frame, map, tuning, effects, colours, lights, lightCount);

    // The passes run in sequence on the lights just built, with the drop flash last, so changing
    // their order can change the picture.
    applyCalmRoaming (slot, frame, slot.optRoamCalm.load (relaxed), lights, lightCount);
    updateAutoStrobe (slot, frame, slot.optAutoStrobe.load (relaxed), slot.strobeThreshold.load (relaxed));
    applyAutoStrobe (slot, frame, tuning.masterBrightness, lights, lightCount);
    applyDropFlash (slot, frame, slot.optDropFlash.load (relaxed), lights, lightCount);
}

void KorvalinBus::renderAndSend (LightRecord (&merged)[maxChannels], LightRecord (&instance)[maxChannels])
{
    int lightCount = 0;
    juce::String configId;

    {
        const juce::ScopedLock lock (busLock);
        // Bounds the loops below to the maxChannels records of the arrays; a negative count
        // becomes 0.
        lightCount = std::clamp (settings.channelCount, 0, maxChannels);
        configId = settings.entertainmentConfigId;

        // run() passes the same array on each tick, so every light starts again from zero;
        // otherwise the last tick's light would be merged into this one.
        for (int i = 0; i < lightCount; ++i)
            merged[i] = { settings.channelIds[i], 0, 0, 0 };

        for (auto* slot : slots)
        {
            drainFrameFifo (*slot);

            if (! slot->hasFrame)
                continue;

            renderInstance (*slot, instance, lightCount);
            const auto policy = slot->mergePolicy.load (std::memory_order_relaxed);

            for (int j = 0; j < lightCount; ++j)
                mergeLight (merged[j], instance[j], policy);
        }

        // Done after merging, so that no instance's light mixes with the flash. The 50 ticks last
        // about a second at 20 ms each; while the index lies outside the current lights, the
        // countdown stands still.
        if (identifyIndex >= 0 && identifyIndex < lightCount && identifyTicks > 0)
        {
            auto& light = merged[identifyIndex];
            light.x = flashWhiteX;
            light.y = flashWhiteY;
            light.brightness = 65535;

            if (--identifyTicks == 0)
                identifyIndex = -1;
        }

        LightFrame published;
        published.count = lightCount;
        std::copy (merged, merged + lightCount, published.lights);
        lightFrames.write (published);
    }

    // The empty frame has been published by now, so readers see that there are no lights; the
    // sequence does not advance.
    if (lightCount < 1)
        return;

    // The sequence counts every tick that has lights, sent or not; the streamer drops it while unconnected.
    encodeHueStream (packet, sequence++, configId, merged, lightCount);
    streamer.post (packet);
}

} // namespace korvalin
