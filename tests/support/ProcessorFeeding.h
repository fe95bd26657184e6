#pragma once

#include "processor/KorvalinSyncProcessor.h"

#include <vector>

namespace korvalin
{

/** Feeds `samples` through processBlock in blocks of `blockSize` (the last one shorter), the same signal
    on each of `numChannels` channels, and returns every frame the processor queued for the bus. The slot's
    FIFO is drained after each block, so no frame is lost. */
std::vector<AnalysisFrame> feedProcessor (KorvalinSyncProcessor& processor, const std::vector<float>& samples,
                                          int blockSize = 512, int numChannels = 2);

/** Same, with a list of block sizes used in turn, round and round. */
std::vector<AnalysisFrame> feedProcessor (KorvalinSyncProcessor& processor, const std::vector<float>& samples,
                                          const std::vector<int>& blockSizes, int numChannels = 2);

/** Takes every frame waiting in the processor's slot. */
std::vector<AnalysisFrame> drainFrames (KorvalinSyncProcessor& processor);

/** Sets a parameter from a value in its own units (as the host would, through the normalised value). */
void setParameter (KorvalinSyncProcessor& processor, const juce::String& id, float value);

} // namespace korvalin
