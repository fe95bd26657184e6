/*
 * Maps a signal of unknown scale onto 0..1 by tracking its recent peak and floor. The coefficients
 * must be computed before the first step, since they start at zero and would leave both trackers
 * still.
 */
#include "processor/analysis/AgcFollower.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <algorithm>

namespace korvalin
{

void computeAgcCoefficients (AgcFollower& follower, double rate) noexcept
{
    const auto r = std::max (rate, 1.0);
    follower.riseCoef = smoothingCoefficient (0.3, r);
    follower.fallCoef = smoothingCoefficient (45.0, r);
    follower.floorFallCoef = smoothingCoefficient (0.4, r);
    follower.floorRiseCoef = smoothingCoefficient (25.0, r);
    follower.peak = 0.0f;
    follower.floor = 0.0f;
}

float normaliseLevel (AgcFollower& follower, float x) noexcept
{
    const auto peak = follower.peak + (x - follower.peak) * (x > follower.peak ? follower.riseCoef : follower.fallCoef);
    const auto floor = follower.floor + (x - follower.floor) * (x < follower.floor ? follower.floorFallCoef
                                                                                    : follower.floorRiseCoef);
    // A tenth of the peak as the least range keeps a steady input from being blown up to full scale.
    const auto range = std::max ({ peak - floor, 0.1f * peak, 0.00001f });

    follower.peak = peak;
    follower.floor = floor;
    return std::clamp ((x - floor) / range, 0.0f, 1.0f);
}

} // namespace korvalin
