#include "SpectrumStage.h"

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

void SpectrumStage::analyse (const float* ring, int ringPos, const juce::dsp::FFT& fft,
                             const juce::dsp::WindowingFunction<float>& window) noexcept
{
    // Unwrap the ring so the oldest sample comes first.
    const auto newerPart = fftSize - ringPos;
    std::memcpy (fftBuffer, ring + ringPos, static_cast<size_t> (newerPart) * sizeof (float));
    std::memcpy (fftBuffer + newerPart, ring, static_cast<size_t> (ringPos) * sizeof (float));
    window.multiplyWithWindowingTable (fftBuffer, static_cast<size_t> (fftSize));

    // Only bins 0..1023 are read below, and they come out the same whether or not the transform
    // also fills the mirrored upper half; leaving that half out saves a thousand magnitudes a frame.
    fft.performFrequencyOnlyForwardTransform (fftBuffer, true);

    // The logarithms first, as independent calls the processor can overlap; then the sums, in bin order,
    // in locals rather than members.
    float logMag[binCount];

    for (int k = 0; k < binCount; ++k)
        logMag[k] = std::log1p (fftBuffer[k]);

    float fluxSum = 0.0f;
    float onsetSum = 0.0f;

    for (int k = 0; k < binCount; ++k)
    {
        const auto rise = std::max (logMag[k] - prevLogMag[k], 0.0f);
        binFlux[k] = rise;
        fluxSum += rise;
        onsetSum += rise * fluxWeight[k];
        prevLogMag[k] = logMag[k];
    }

    totalFlux = fluxSum;
    onsetStrength = onsetSum;

    for (int j = 0; j < spectrumBandCount; ++j)
    {
        const auto lo = spectrumEdge[j];
        const auto hi = std::max (lo + 1, spectrumEdge[j + 1]);
        float sum = 0.0f;

        for (int k = lo; k < hi; ++k)
            sum += fftBuffer[k];

        spectrum[j] = sum / static_cast<float> (hi - lo);
    }
}

void SpectrumStage::measureBand (float loHz, float hiHz, float& rms, float& flux) const noexcept
{
    const auto lo = truncatedBin (loHz / binHz, 1, binCount);
    const auto hi = truncatedBin (hiHz / binHz, 0, binCount - 1);

    rms = 0.0f;
    flux = 0.0f;

    if (lo > hi)
        return;

    float sumOfSquares = 0.0f;

    for (int k = lo; k <= hi; ++k)
    {
        sumOfSquares += fftBuffer[k] * fftBuffer[k];
        flux += binFlux[k];
    }

    rms = std::sqrt (sumOfSquares / static_cast<float> (hi - lo + 1));
}

} // namespace korvalin
