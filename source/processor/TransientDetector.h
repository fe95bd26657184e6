#pragma once

#include <algorithm>

namespace korvalin
{

/** Per-sample onset detector: a fast envelope crossing a multiple of a slow one fires once per excursion,
    at most once per refractory time. Also keeps the peak and mean square that the frame stage reads. */
class TransientDetector
{
public:
    /** Rate-dependent coefficients and a cleared state; the first transient may fire at once. */
    void prepare (double sampleRate) noexcept;

    /** One rectified sample; true when a transient fires on it. */
    bool process (float a) noexcept
    {
        fast += (a - fast) * (a > fast ? attackCoef : releaseCoef);
        slow += (a - slow) * slowCoef;
        peakHold = std::max (a, 0.9995f * peakHold);  // a fixed factor per sample, whatever the rate
        meanSquare += (a * a - meanSquare) * meanSquareCoef;

        // Saturates instead of wrapping, so a detector left running for many hours keeps firing.
        if (samplesSinceTrigger < maxSamplesSinceTrigger)
            ++samplesSinceTrigger;

        if (fast > triggerRatio * slow + 0.0001f)
        {
            if (! above && samplesSinceTrigger > refractorySamples)
            {
                above = true;
                triggerPending = true;
                samplesSinceTrigger = 0;
            }
        }
        else
        {
            above = false;
        }

        const auto fired = triggerPending;
        triggerPending = false;
        return fired;
    }

    float getPeakHold() const noexcept { return peakHold; }
    float getMeanSquare() const noexcept { return meanSquare; }
    float getFast() const noexcept { return fast; }
    float getSlow() const noexcept { return slow; }
    float getTriggerRatio() const noexcept { return triggerRatio; }
    int getRefractorySamples() const noexcept { return refractorySamples; }
    int getSamplesSinceTrigger() const noexcept { return samplesSinceTrigger; }
    float getAttackCoef() const noexcept { return attackCoef; }
    float getReleaseCoef() const noexcept { return releaseCoef; }
    float getSlowCoef() const noexcept { return slowCoef; }
    float getMeanSquareCoef() const noexcept { return meanSquareCoef; }

private:
    static constexpr int maxSamplesSinceTrigger = 0x7fffffff;

    float fast = 0.0f, slow = 0.0f, peakHold = 0.0f, meanSquare = 0.0f;
    float attackCoef = 0.0f, releaseCoef = 0.0f, slowCoef = 0.0f, meanSquareCoef = 0.0f;
    float triggerRatio = 1.6f;  // fixed at construction
    int refractorySamples = 0;
    int samplesSinceTrigger = 0;
    bool above = false;
    bool triggerPending = false;
};

} // namespace korvalin
