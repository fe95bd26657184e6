/*
 * Each sounding frame's level is normalised and fed to a fast and a slow average. The fast one and
 * its lead over the slow one pick a raw class, which is debounced before the frame receives it
 * along with a smoothed intensity. Call prepare first: until then the smoothing coefficients are
 * zero and the averages stay put.
 */
#include "processor/analysis/SectionClassifier.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

void SectionClassifier::prepare (double frameRate)
{
    updateRate = frameRate > 1.0 ? frameRate : 1.0;
    const auto d = updateRate;

    computeAgcCoefficients (levelFollower, d);
    fastLevelCoef = smoothingCoefficient (0.12, d);
    slowLevelCoef = smoothingCoefficient (1.6, d);
    intensityRiseCoef = smoothingCoefficient (0.45, d);
    intensityFallCoef = smoothingCoefficient (2.5, d);
    // At 86.13 frames a second this gives floor (25.84) = 25. The cap keeps the cast within int;
    // the floor of 2 stops a single frame from switching the section.
    debounceFrames = std::max (static_cast<int> (std::min (std::floor (0.3 * d), 1.0e9)), 2);

    fastLevel = slowLevel = intensity = 0.0f;
    debounceCount = 0;
    currentSection = candidateSection = Calm;
}

SectionState SectionClassifier::classify (float level, float trend) const noexcept
{
    const auto r = reactivity;
    const auto trendThreshold = 0.055f - 0.03f * r;

    // Level is tested before trend, so a loud passage that is still rising counts as Sustained,
    // not Building. At reactivity 0.5 Sustained starts at 0.49 and the trend threshold is 0.04.
    if (level < 0.12f)
        return Breakdown;
    if (level >= 0.6f - 0.22f * r)
        return Sustained;
    if (trend > trendThreshold)
        return Building;
    if (trend < -trendThreshold)
        return Falling;
    return Calm;
}

void SectionClassifier::debounce (SectionState state) noexcept
{
    if (state == currentSection)
    {
        // One frame back in the current section discards the candidate's progress.
        debounceCount = 0;
    }
    else if (state == candidateSection)
    {
        if (++debounceCount >= debounceFrames)
        {
            debounceCount = 0;
            currentSection = state;
        }
    }
    else
    {
        candidateSection = state;
        // This frame counts as the first, so the switch comes on frame number debounceFrames of an
        // unbroken run.
        debounceCount = 1;
    }
}

void SectionClassifier::classifySection (AnalysisFrame& frame) noexcept
{
    if (frame.silent)
    {
        // Both averages sink at the slow rate, so their difference keeps its sign while it shrinks.
        fastLevel += (0.0f - fastLevel) * slowLevelCoef;
        slowLevel += (0.0f - slowLevel) * slowLevelCoef;
        intensity *= 1.0f - intensityFallCoef;
        debounce (Calm);
    }
    else
    {
        const auto normalised = normaliseLevel (levelFollower, frame.level);
        fastLevel += (normalised - fastLevel) * fastLevelCoef;
        slowLevel += (normalised - slowLevel) * slowLevelCoef;
        const auto trend = fastLevel - slowLevel;

        debounce (classify (fastLevel, trend));

        const auto count = std::clamp (static_cast<int> (frame.bandCount), 0, maxBands);
        const auto top = count > 0 ? frame.bands[count - 1].gated : 0.0f;
        // Only a rising trend adds: fast 0.6, slow 0.5 and top 0.4 give 0.57 + 0.1 + 0.06 = 0.73.
        const auto target = std::clamp (0.95f * fastLevel + 0.25f * top + 0.6f * std::max (trend, 0.0f), 0.0f, 1.0f);
        intensity += (target - intensity) * (target > intensity ? intensityRiseCoef : intensityFallCoef);
    }

    frame.section = currentSection;
    frame.sectionIntensity = intensity;
}

} // namespace korvalin
