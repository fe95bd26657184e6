#pragma once

#include <algorithm>
#include <cmath>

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
        return processRun (&a, 1);
    }

    /** The samples (signed; each is rectified first) one after another; true when a transient fires on
        any of them. The state lives in locals for the run, so the loop carries it in registers. */
    bool processRun (const float* samples, int count) noexcept
    {
        auto f = fast, s = slow, peak = peakHold, ms = meanSquare;
        auto since = samplesSinceTrigger;
        auto isAbove = above;
        auto fired = false;

        for (int i = 0; i < count; ++i)
        {
            const auto a = std::abs (samples[i]);

            // fast += (a - fast) * (a > fast ? attackCoef : releaseCoef), without a branch that noise would
            // mispredict: attackCoef >= releaseCoef, so the attack step is the larger of the two when a
            // rises above fast and the smaller otherwise, and rounding keeps that order; the larger one
            // is therefore exactly the chosen one.
            const auto rise = a - f;
            f = std::max (f + rise * attackCoef, f + rise * releaseCoef);
            s += (a - s) * slowCoef;
            peak = std::max (a, 0.9995f * peak);  // a fixed factor per sample, whatever the rate
            ms += (a * a - ms) * meanSquareCoef;

            // Saturates instead of wrapping, so a detector left running for many hours keeps firing.
            if (since < maxSamplesSinceTrigger)
                ++since;

            if (f > triggerRatio * s + 0.0001f)
            {
                if (! isAbove && since > refractorySamples)
                {
                    isAbove = true;
                    fired = true;
                    since = 0;
                }
            }
            else
            {
                isAbove = false;
            }
        }

        fast = f;
        slow = s;
        peakHold = peak;
        meanSquare = ms;
        samplesSinceTrigger = since;
        above = isAbove;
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
};

} // namespace korvalin
