#pragma once

#include "records/AnalysisFrame.h"
#include "records/ChannelMap.h"
#include "records/Palette.h"
#include "records/TripleBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace korvalin
{

/** The bus's record of one processor.

    The audio thread of the processor writes the mirrored parameters and pushes frames; the bus thread
    reads them. The bus-thread state at the end is touched only by the bus thread under the bus lock.
*/
struct InstanceSlot
{
    static constexpr int fifoSize = 256;

    explicit InstanceSlot (int slotId);

    /** Audio thread: queues one frame; returns false and drops it when the FIFO is full. */
    bool pushFrame (const AnalysisFrame& frame) noexcept;

    /** Bus thread: takes the oldest waiting frame; returns false when none waits. */
    bool popFrame (AnalysisFrame& frame) noexcept;

    const int id;

    juce::AbstractFifo frameFifo { fifoSize };
    std::unique_ptr<AnalysisFrame[]> frameStorage;

    // Mirrored light parameters: one writer (audio thread), one reader (bus thread), each independent.
    std::atomic<int> zoneStart { 0 };
    std::atomic<int> zoneCount { 0 };
    std::atomic<float> masterBrightness { 1.0f };
    std::atomic<float> brightnessFloor { 0.12f };
    std::atomic<float> punch { 0.5f };
    std::atomic<float> dynamics { 0.7f };
    std::atomic<int> effectMode { 0 };
    std::array<std::atomic<int>, maxBands> bandEffect {};
    std::atomic<int> mergePolicy { 0 };

    TripleBuffer<ChannelMap> channelMaps;
    TripleBuffer<Palette> palettes;

    std::atomic<bool> optColorRotate { true };
    std::atomic<bool> optDropFlash { true };
    std::atomic<bool> optAutoStrobe { false };
    std::atomic<bool> optRoamCalm { true };
    std::atomic<bool> optHueBreath { true };
    std::atomic<float> strobeThreshold { 0.8f };

    // Bus-thread state.
    AnalysisFrame latestFrame = initAnalysisFrame();
    bool hasFrame = false;
    bool rotateRequest = false;
    int rotation = 0;
    int prevSection = Calm;
    float dropFlashLevel = 0.0f;
    float roamPosition = 0.0f;
    bool strobeArmed = false;
    float strobeLevel = 0.0f;
    float strobeHold = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (InstanceSlot)
};

} // namespace korvalin
