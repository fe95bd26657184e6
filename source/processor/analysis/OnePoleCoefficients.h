#pragma once

#include <cmath>

namespace korvalin
{

/** Smoothing coefficient 1 - exp(-1 / (rate * seconds)) of a one-pole follower updated `rate` times a second.
    Computed in double and stored in single precision, like every analysis coefficient. */
inline float smoothingCoefficient (double seconds, double rate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (rate * seconds)));
}

/** Decay factor exp(-1 / (rate * seconds)) applied once per update. */
inline float decayFactor (double seconds, double rate) noexcept
{
    return static_cast<float> (std::exp (-1.0 / (rate * seconds)));
}

} // namespace korvalin
