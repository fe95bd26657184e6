#pragma once

namespace korvalin
{

/** An adaptive range follower: a peak and a floor that follow the input at different speeds, so the
    input's recent range can be mapped onto 0..1. All single precision. */
struct AgcFollower
{
    float riseCoef = 0.0f;       // peak, input above it (0.3 s)
    float fallCoef = 0.0f;       // peak, input at or below it (45 s)
    float floorFallCoef = 0.0f;  // floor, input below it (0.4 s)
    float floorRiseCoef = 0.0f;  // floor, input at or above it (25 s)
    float peak = 0.0f;
    float floor = 0.0f;
};

/** Sets the four coefficients for `rate` updates per second (at least 1) and clears peak and floor. */
void computeAgcCoefficients (AgcFollower& follower, double rate) noexcept;

/** One step of the follower with input x; returns x's place in the followed range, 0..1. */
float normaliseLevel (AgcFollower& follower, float x) noexcept;

} // namespace korvalin
