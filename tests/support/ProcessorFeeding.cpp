/*
 * Drives the processor as a host would, with blocks of audio and parameter changes, and gathers
 * the analysis frames it queues. Both feedProcessor overloads end in the one that takes a list of
 * sizes, which empties the slot through drainFrames after each block and so returns the frames in
 * the order they were popped.
 */
#include "ProcessorFeeding.h"

#include <gtest/gtest.h>

namespace korvalin
{

std::vector<AnalysisFrame> drainFrames (KorvalinSyncProcessor& processor)
{
    std::vector<AnalysisFrame> frames;
    AnalysisFrame frame;

    // A processor without a slot gives an empty list.
    while (processor.slot != nullptr && processor.slot->popFrame (frame))
        frames.push_back (frame);

    return frames;
}

std::vector<AnalysisFrame> feedProcessor (KorvalinSyncProcessor& processor, const std::vector<float>& samples,
                                          const std::vector<int>& blockSizes, int numChannels)
{
    std::vector<AnalysisFrame> frames;
    juce::MidiBuffer midi;
    const auto total = static_cast<int> (samples.size());
    size_t sizeIndex = 0;

    for (int start = 0; start < total;)
    {
        // blockSizes must not be empty, as the index is taken modulo its size. Sizes below 1
        // become 1 so that the loop advances, and the last block is cut to what remains: 1000
        // samples at 512 make blocks of 512 and 488.
        const auto size = std::min (std::max (blockSizes[sizeIndex++ % blockSizes.size()], 1), total - start);
        juce::AudioBuffer<float> block (numChannels, size);

        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, samples.data() + start, size);

        processor.processBlock (block, midi);
        start += size;

        for (const auto& frame : drainFrames (processor))
            frames.push_back (frame);
    }

    return frames;
}

std::vector<AnalysisFrame> feedProcessor (KorvalinSyncProcessor& processor, const std::vector<float>& samples,
                                          int blockSize, int numChannels)
{
    // The braces make a list holding the one value blockSize; parentheses would make blockSize
    // zeros.
    return feedProcessor (processor, samples, std::vector<int> { blockSize }, numChannels);
}

void setParameter (KorvalinSyncProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);

    if (parameter == nullptr)
    {
        // ADD_FAILURE marks the test as failed but does not end it, so the caller carries on with
        // nothing set.
        ADD_FAILURE() << "no parameter " << id;
        return;
    }

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

} // namespace korvalin
