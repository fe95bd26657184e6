/*
 * Times the frequency side of the analysis: the transform alone in two implementations, the
 * logarithm alone, and then the whole stage. Inputs are noise made before the timed loops. Results
 * are passed to DoNotOptimize so the compiler cannot drop the work that made them.
 */
#include "processor/analysis/RealFft.h"
#include "processor/analysis/SpectrumStage.h"
#include "processor/analysis/VectorLog1p.h"
#include "support/SignalGenerators.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{
namespace
{

// The analysis frame's transform: 2048 noise samples to 1025 magnitudes, by the framework's transform and ours.
template <typename Transform>
void frequencyOnlyTransformBenchmark (benchmark::State& state)
{
    constexpr int order = 11;
    Transform fft (order);
    const auto input = signals::noise (1.0f, 1 << order, 3);
    // The transform works in place and juce::dsp::FFT needs room for twice its size: 2 << 11 is
    // 4096 floats for 2048 samples.
    std::vector<float> buffer (2 << order);

    for (auto _ : state)
    {
        // The previous pass left its magnitudes in the buffer, so the noise must be put back
        // first. Both transforms carry the cost of this copy.
        std::copy (input.begin(), input.end(), buffer.begin());
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_TEMPLATE (frequencyOnlyTransformBenchmark, juce::dsp::FFT)->Unit (benchmark::kMicrosecond);
BENCHMARK_TEMPLATE (frequencyOnlyTransformBenchmark, RealFft)->Unit (benchmark::kMicrosecond);

// One frame's logarithms of 1024 magnitudes.
void log1pBenchmark (benchmark::State& state)
{
    auto input = signals::noise (500.0f, 1024, 4);

    // The noise has both signs, while magnitudes are not negative and log1p has no real value
    // below -1.
    for (auto& x : input)
        x = std::abs (x);

    std::vector<float> output (input.size());

    for (auto _ : state)
    {
        vectorLog1p (input.data(), output.data(), static_cast<int> (input.size()));
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK (log1pBenchmark)->Unit (benchmark::kMicrosecond);

// The whole frequency side of one frame: window, transform, flux, the 96-band spectrum and twelve band
// measurements.
void spectrumStageBenchmark (benchmark::State& state)
{
    SpectrumStage stage;
    stage.prepare (48000.0);
    const auto ring = signals::noise (0.5f, SpectrumStage::fftSize, 8);
    int ringPos = 0;
    float rms = 0.0f, flux = 0.0f;

    for (auto _ : state)
    {
        stage.analyse (ring.data(), ringPos);
        // Moves on by 512 samples and wraps within the ring, so successive passes do not all start
        // at the same place.
        ringPos = (ringPos + 512) % SpectrumStage::fftSize;

        for (int band = 0; band < 12; ++band)
        {
            // Twelve equal ratios span 20 Hz to 20 kHz. Each step is 1000^(1/12), about 1.778, so
            // the factor 1.78 below makes neighbours just meet: band 0 runs from 20 to 35.6 Hz and
            // band 1 starts at 35.57.
            const auto loHz = 20.0f * std::pow (1000.0f, static_cast<float> (band) / 12.0f);
            stage.measureBand (loHz, loHz * 1.78f, rms, flux);
            benchmark::DoNotOptimize (rms);
            benchmark::DoNotOptimize (flux);
        }
    }
}

BENCHMARK (spectrumStageBenchmark)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace korvalin
