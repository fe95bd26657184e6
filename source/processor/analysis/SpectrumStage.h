#pragma once

#include "processor/analysis/RealFft.h"
#include "records/AnalysisFrame.h"

namespace korvalin
{

/** The frequency side of one analysis frame: windowed transform of the sample ring, per-bin
    log-magnitude flux with its onset weighting, the 96-band log-spaced spectrum, and per-band
    measurements over the same magnitudes. The transform and the window (Hann, normalised to a sum of
    fftSize, the framework's own table) are made at construction. */
class SpectrumStage
{
public:
    SpectrumStage();

    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int binCount = fftSize / 2;

    /** Derives the bin width, spectrum edges and flux weights from the rate; clears the history. */
    void prepare (double sampleRate) noexcept;

    /** Transforms the ring of fftSize samples (oldest sample at `ringPos`) and computes flux, onset
        strength and spectrum. */
    void analyse (const float* ring, int ringPos) noexcept;

    /** The bins lo..hi (inclusive) covering a band at the prepared rate; no bin when lo > hi. */
    struct BandBins
    {
        int lo = 1;
        int hi = 0;
    };

    BandBins findBandBins (float loHz, float hiHz) const noexcept;

    /** RMS magnitude and summed flux of the band's bins in the last analysed frame; both 0 for no bin. */
    void measureBins (BandBins bins, float& rms, float& flux) const noexcept;

    /** RMS magnitude and summed flux of the bins covering loHz..hiHz of the last analysed frame;
        both 0 when the range holds no bin. */
    void measureBand (float loHz, float hiHz, float& rms, float& flux) const noexcept
    {
        measureBins (findBandBins (loHz, hiHz), rms, flux);
    }

    float getBinHz() const noexcept { return binHz; }
    float getTotalFlux() const noexcept { return totalFlux; }
    float getOnsetStrength() const noexcept { return onsetStrength; }
    const float* getSpectrum() const noexcept { return spectrum; }
    const int* getSpectrumEdges() const noexcept { return spectrumEdge; }
    const float* getFluxWeights() const noexcept { return fluxWeight; }
    const float* getMagnitudes() const noexcept { return fftBuffer; }

private:
    RealFft fft { fftOrder };
    float window[fftSize] {};
    float binHz = 0.0f;
    float fftBuffer[2 * fftSize] {};
    float prevLogMag[binCount] {};
    float binFlux[binCount] {};
    float fluxWeight[binCount] {};
    int spectrumEdge[spectrumBandCount + 1] {};
    float spectrum[spectrumBandCount] {};
    float totalFlux = 0.0f;
    float onsetStrength = 0.0f;
};

} // namespace korvalin
