/*
 * Measures how fast the processor analyses audio at two sample rates and two block sizes. The test
 * signal is built once before the timed loop, which then feeds it block by block, starts over at
 * its end and drains the resulting frames after each block.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "support/SignalGenerators.h"

#include <benchmark/benchmark.h>

namespace korvalin
{
namespace
{

// processBlock on a stereo mix of tone, noise and clicks; "realtime_x" is seconds of audio analysed
// per second of CPU time.
void processBlockBenchmark (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    constexpr int signalLength = 1 << 16;

    KorvalinSyncProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto tone = signals::sine (sampleRate, 220.0, 0.3f, signalLength);
    const auto noise = signals::noise (0.1f, signalLength, 17);
    const auto clicks = signals::clickTrack (sampleRate, 128.0, 0.6f, signalLength);
    juce::AudioBuffer<float> source (2, signalLength);

    for (int i = 0; i < signalLength; ++i)
    {
        const auto k = static_cast<size_t> (i);
        // The noise is added on the left and subtracted on the right, so the channels differ and
        // their sum holds only tone and clicks.
        source.setSample (0, i, tone[k] + noise[k] + clicks[k]);
        source.setSample (1, i, tone[k] - noise[k] + clicks[k]);
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    AnalysisFrame drained;

    for (auto _ : state)
    {
        // Starts over before a block would read past the end. With 512 samples the 128th block
        // ends exactly at 65536, and the next one begins at 0.
        if (position + blockSize > signalLength)
            position = 0;

        // Copied afresh each time because processBlock takes a writable buffer; the source stays
        // as it was built.
        block.copyFrom (0, 0, source, 0, position, blockSize);
        block.copyFrom (1, 0, source, 1, position, blockSize);
        processor.processBlock (block, midi);
        position += blockSize;

        while (processor.slot->popFrame (drained))
            benchmark::DoNotOptimize (drained);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    // kIsRate divides by the elapsed time: 1000 blocks of 512 at 48000 Hz are 10.67 seconds of
    // audio, so 0.1 seconds of CPU time gives about 107.
    state.counters["realtime_x"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (processBlockBenchmark)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 44100, 64 })
    ->Args ({ 44100, 512 })
    ->Args ({ 48000, 64 })
    ->Args ({ 48000, 512 })
    ->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace korvalin
