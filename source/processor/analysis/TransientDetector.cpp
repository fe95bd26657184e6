/*
 * Sets the detector's coefficients and counters for one sample rate and clears its envelopes.
 */
#include "processor/analysis/TransientDetector.h"
#include "processor/analysis/OnePoleCoefficients.h"

namespace korvalin
{

void TransientDetector::prepare (double sampleRate) noexcept
{
    fast = slow = peakHold = meanSquare = 0.0f;
    attackCoef = smoothingCoefficient (0.002, sampleRate);
    releaseCoef = smoothingCoefficient (0.03, sampleRate);
    slowCoef = smoothingCoefficient (0.15, sampleRate);
    meanSquareCoef = smoothingCoefficient (0.05, sampleRate);
    refractorySamples = static_cast<int> (0.045 * sampleRate);
    // One second lies past the 45 ms refractory time: 48000 against 2160 samples at 48 kHz.
    samplesSinceTrigger = static_cast<int> (sampleRate);
    above = false;
}

} // namespace korvalin
