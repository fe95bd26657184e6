#include "processor/analysis/SpectrumStage.h"
#include "processor/analysis/VectorLog1p.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvalin
{
namespace
{

// Truncates toward zero and clamps into lo..hi; NaN and out-of-range values never reach the conversion.
int truncatedBin (float value, int lo, int hi) noexcept
{
    if (! (value >= static_cast<float> (lo)))
        return lo;

    if (value >= static_cast<float> (hi))
        return hi;

    return static_cast<int> (value);
}

// Sums of values over [lo, hi) kept in `lanes` interleaved partial sums, added pairwise at the end:
// independent chains that the processor overlaps and the compiler puts in vector registers, where a
// single running sum would wait on every addition. A tail shorter than `lanes` adds on in order.
template <int lanes>
float pairwise (const float* partial) noexcept
{
    if constexpr (lanes == 1)
        return partial[0];
    else
        return pairwise<lanes / 2> (partial) + pairwise<lanes / 2> (partial + lanes / 2);
}

template <int lanes>
float laneSum (const float* values, int lo, int hi) noexcept
{
    float partial[lanes] {};
    auto k = lo;

    for (; k + lanes <= hi; k += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += values[k + lane];

    auto sum = pairwise<lanes> (partial);

    for (; k < hi; ++k)
        sum += values[k];

    return sum;
}

template <int lanes>
float laneSumOfSquares (const float* values, int lo, int hi) noexcept
{
    float partial[lanes] {};
    auto k = lo;

    for (; k + lanes <= hi; k += lanes)
        for (int lane = 0; lane < lanes; ++lane)
            partial[lane] += values[k + lane] * values[k + lane];

    auto sum = pairwise<lanes> (partial);

    for (; k < hi; ++k)
        sum += values[k] * values[k];

    return sum;
}

// Whole-spectrum sums take sixteen lanes, so several vector additions are in flight at once; a band's
// sum is short and takes four.
constexpr int spectrumLanes = 16;
constexpr int bandLanes = 4;

float onsetWeight (float hz) noexcept
{
    if (hz < 40.0f)    return 0.25f;
    if (hz < 150.0f)   return 1.2f;
    if (hz < 400.0f)   return 1.0f;
    if (hz < 2000.0f)  return 0.8f;
    if (hz < 6000.0f)  return 0.45f;
    if (hz < 12000.0f) return 0.22f;
    return 0.12f;
}

} // namespace

SpectrumStage::SpectrumStage()
{
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window, static_cast<size_t> (fftSize),
                                                              juce::dsp::WindowingFunction<float>::hann, true);
}

void SpectrumStage::prepare (double sampleRate) noexcept
{
    binHz = static_cast<float> (sampleRate) * (1.0f / static_cast<float> (fftSize));

    for (int i = 0; i <= spectrumBandCount; ++i)
    {
        const auto hz = std::pow (1000.0f, static_cast<float> (i) / static_cast<float> (spectrumBandCount)) * 20.0f;
        spectrumEdge[i] = truncatedBin (hz / binHz, 1, binCount - 1);
    }

    for (int k = 0; k < binCount; ++k)
        fluxWeight[k] = onsetWeight (static_cast<float> (k) * binHz);

    std::fill (std::begin (prevLogMag), std::end (prevLogMag), 0.0f);
    std::fill (std::begin (binFlux), std::end (binFlux), 0.0f);
    std::fill (std::begin (spectrum), std::end (spectrum), 0.0f);
    totalFlux = onsetStrength = 0.0f;
}

void SpectrumStage::analyse (const float* ring, int ringPos) noexcept
{
    // Unwrap the ring so the oldest sample comes first, windowing on the way.
    const auto newerPart = fftSize - ringPos;

    for (int k = 0; k < newerPart; ++k)
        fftBuffer[k] = ring[ringPos + k] * window[k];

    for (int k = newerPart; k < fftSize; ++k)
        fftBuffer[k] = ring[k - newerPart] * window[k];

    // Only bins 0..1023 are read below, and they come out the same whether or not the transform
    // also fills the mirrored upper half; leaving that half out saves a thousand magnitudes a frame.
    fft.performFrequencyOnlyForwardTransform (fftBuffer, true);

    // Every step below is a loop over bins that runs in vector registers.
    float logMag[binCount];
    vectorLog1p (fftBuffer, logMag, binCount);

    for (int k = 0; k < binCount; ++k)
    {
        binFlux[k] = std::max (logMag[k] - prevLogMag[k], 0.0f);
        prevLogMag[k] = logMag[k];
    }

    float weightedFlux[binCount];

    for (int k = 0; k < binCount; ++k)
        weightedFlux[k] = binFlux[k] * fluxWeight[k];

    totalFlux = laneSum<spectrumLanes> (binFlux, 0, binCount);
    onsetStrength = laneSum<spectrumLanes> (weightedFlux, 0, binCount);

    for (int j = 0; j < spectrumBandCount; ++j)
    {
        const auto lo = spectrumEdge[j];
        const auto hi = std::max (lo + 1, spectrumEdge[j + 1]);
        spectrum[j] = laneSum<bandLanes> (fftBuffer, lo, hi) / static_cast<float> (hi - lo);
    }
}

SpectrumStage::BandBins SpectrumStage::findBandBins (float loHz, float hiHz) const noexcept
{
    return { truncatedBin (loHz / binHz, 1, binCount), truncatedBin (hiHz / binHz, 0, binCount - 1) };
}

void SpectrumStage::measureBins (BandBins bins, float& rms, float& flux) const noexcept
{
    const auto lo = bins.lo;
    const auto hi = bins.hi;

    rms = 0.0f;
    flux = 0.0f;

    if (lo > hi)
        return;

    flux = laneSum<bandLanes> (binFlux, lo, hi + 1);
    rms = std::sqrt (laneSumOfSquares<bandLanes> (fftBuffer, lo, hi + 1) / static_cast<float> (hi - lo + 1));
}

} // namespace korvalin
