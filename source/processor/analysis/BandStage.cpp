/*
 * Runs the per-band chain from RMS and flux to smoothed level, gate and hit envelope. Each band
 * owns two range followers, one for level and one for flux, whose state carries over between
 * frames. The hit count is shared by all bands: process adds to it, and advanceHitDensity then
 * decays it.
 */
#include "processor/analysis/BandStage.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

void BandStage::prepare (double frameRate) noexcept
{
    for (int band = 0; band < maxBands; ++band)
    {
        computeAgcCoefficients (levelAgc[band], frameRate);
        computeAgcCoefficients (fluxAgc[band], frameRate);
        bandLevel[band] = 0.0f;
        hitEnv[band] = 0.0f;
        hitHold[band] = 0;
    }

    bandAttackCoef = smoothingCoefficient (0.015, frameRate);
    bandReleaseCoef = smoothingCoefficient (0.22, frameRate);
    hitCount = 0.0f;
    hitDecay = decayFactor (0.18, frameRate);
    hitHoldFrames = std::max (static_cast<int> (0.05 * frameRate), 2);
    hitCountDecay = decayFactor (1.5, frameRate);
}

void BandStage::process (const Input& input, AnalysisFrame& frame) noexcept
{
    const auto count = std::clamp (input.count, 0, maxBands);
    float sumOfSquares = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto raw = input.gain[i] * input.rms[i];

        // Seeding the peak from the smoothed level lets the band continue near where it was after an
        // edge change, and puts its flux at about half range, below the hit threshold.
        if (input.bandsChanged)
        {
            levelAgc[i].floor = 0.0f;
            // A raw value of 0.2 with a smoothed level of 0.5 gives a peak of 0.4, so the next
            // normalised value is again about 0.5. The lower clamp limits the peak to 20 times the
            // raw value.
            levelAgc[i].peak = std::max (raw / std::clamp (bandLevel[i], 0.05f, 1.0f), 0.00001f);
            fluxAgc[i].floor = 0.0f;
            fluxAgc[i].peak = std::max (2.0f * input.flux[i], 0.00001f);
        }

        // Silence feeds zeros into the smoothing without stepping the followers, so levels fade
        // out while the learned range survives the pause.
        const auto n = input.silent ? 0.0f : normaliseLevel (levelAgc[i], raw);
        bandLevel[i] += (n - bandLevel[i]) * (n > bandLevel[i] ? bandAttackCoef : bandReleaseCoef);

        const auto gated = gateLevel (bandLevel[i], input.threshold[i]);

        const auto nf = input.silent ? 0.0f : normaliseLevel (fluxAgc[i], input.flux[i]);

        if (hitHold[i] > 0)
            --hitHold[i];

        hitEnv[i] *= hitDecay;

        // The hold is counted down before this test, so a hold of 5 set in one frame allows the
        // next hit five frames later.
        if (nf > 0.6f && hitHold[i] == 0)
        {
            hitEnv[i] = 1.0f;
            hitHold[i] = hitHoldFrames;
            hitCount += 1.0f;
        }

        auto& values = frame.bands[i];
        values.raw = raw;
        values.gated = gated;
        values.level = bandLevel[i];
        // A closed gate hides the envelope but does not stop it, and its hits still count towards
        // the density.
        values.hit = gated > 0.0f ? hitEnv[i] : 0.0f;

        sumOfSquares += raw * raw;
    }

    frame.level = std::sqrt (sumOfSquares / static_cast<float> (std::max (count, 1)));
}

float BandStage::advanceHitDensity() noexcept
{
    hitCount *= hitCountDecay;
    return std::clamp (hitCount / 10.0f, 0.0f, 1.0f);
}

} // namespace korvalin
