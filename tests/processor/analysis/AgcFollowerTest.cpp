/*
 * Exercises an automatic gain that tracks a peak and a floor of its input and returns where the
 * input lies between them, clamped to 0..1. computeAgcCoefficients comes first: it derives four
 * smoothing shares from the frame rate and zeroes both values. normaliseLevel then moves peak and
 * floor, once a frame, and scales against the moved values, so a result depends on the calls
 * before it.
 */
#include "processor/analysis/AgcFollower.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{
namespace
{

constexpr double frameRate44k = 44100.0 / 512.0;

TEST (AgcFollower, CoefficientsAtTheFrameRateOf44k)
{
    AgcFollower follower;
    // Stale values go in first, so the zero checks below prove that computing the coefficients
    // also restarts the follower.
    follower.peak = 3.0f;
    follower.floor = 2.0f;
    computeAgcCoefficients (follower, frameRate44k);

    EXPECT_NEAR (follower.riseCoef, 0.03796f, 0.00001f);
    EXPECT_NEAR (follower.fallCoef, 0.000258f, 0.000001f);
    EXPECT_NEAR (follower.floorFallCoef, 0.02861f, 0.00001f);
    EXPECT_NEAR (follower.floorRiseCoef, 0.000464f, 0.000001f);
    EXPECT_EQ (follower.peak, 0.0f);
    EXPECT_EQ (follower.floor, 0.0f);
}

TEST (AgcFollower, RatesBelowOneCountAsOne)
{
    for (const double rate : { 0.0, 0.25, -5.0 })
    {
        AgcFollower follower;
        computeAgcCoefficients (follower, rate);
        EXPECT_FLOAT_EQ (follower.riseCoef, smoothingCoefficient (0.3, 1.0)) << rate;
        EXPECT_FLOAT_EQ (follower.floorRiseCoef, smoothingCoefficient (25.0, 1.0)) << rate;
    }
}

TEST (AgcFollower, OneStepFollowsTheWrittenRule)
{
    struct Case { float peak; float floor; float x; float expectedPeak; float expectedFloor; };

    AgcFollower reference;
    computeAgcCoefficients (reference, frameRate44k);
    const auto rise = reference.riseCoef, fall = reference.fallCoef;
    const auto floorFall = reference.floorFallCoef, floorRise = reference.floorRiseCoef;

    // In the second case the peak creeps from 1 to about 0.9998 and the floor drops from 0.5 to
    // about 0.4914; the input 0.2 is then under the floor and clamps to 0.
    const Case cases[] {
        { 0.0f, 0.0f, 1.0f, rise, floorRise },                                       // first input: both rise
        { 1.0f, 0.5f, 0.2f, 1.0f + (0.2f - 1.0f) * fall, 0.5f + (0.2f - 0.5f) * floorFall },  // below both
        { 1.0f, 0.5f, 1.0f, 1.0f, 0.5f + 0.5f * floorRise },                         // at the peak: peak falls (no change)
        { 1.0f, 0.5f, 0.5f, 1.0f - 0.5f * fall, 0.5f },                              // at the floor: floor rises (no change)
    };

    for (const auto& c : cases)
    {
        auto follower = reference;
        follower.peak = c.peak;
        follower.floor = c.floor;
        const auto n = normaliseLevel (follower, c.x);

        EXPECT_FLOAT_EQ (follower.peak, c.expectedPeak);
        EXPECT_FLOAT_EQ (follower.floor, c.expectedFloor);
        const auto range = std::max ({ c.expectedPeak - c.expectedFloor, 0.1f * c.expectedPeak, 0.00001f });
        EXPECT_FLOAT_EQ (n, std::clamp ((c.x - c.expectedFloor) / range, 0.0f, 1.0f));
    }
}

TEST (AgcFollower, ANewLoudInputReadsOneAndZeroInputReadsZero)
{
    AgcFollower follower;
    computeAgcCoefficients (follower, frameRate44k);
    // One step lifts the peak only to about 0.0114, so the quotient is near 27 and the clamp makes
    // it 1.
    EXPECT_FLOAT_EQ (normaliseLevel (follower, 0.3f), 1.0f);

    AgcFollower silent;
    computeAgcCoefficients (silent, frameRate44k);
    EXPECT_FLOAT_EQ (normaliseLevel (silent, 0.0f), 0.0f);  // range never drops below 0.00001
}

TEST (AgcFollower, ConstantInputDecaysAfterTheFloorReachesNineTenths)
{
    AgcFollower follower;
    computeAgcCoefficients (follower, frameRate44k);

    struct Checkpoint { double seconds; float expected; float tolerance; };
    // The floor climbs towards the input with a time constant of 25 s. Once the gap is under a
    // tenth of the peak, after about 25 * ln 10 = 57.6 s, the range stops shrinking and the result
    // falls as 10 * exp (-t / 25): 0.61 at 70 s, 0.18 at 100 s.
    const Checkpoint checkpoints[] { { 30.0, 1.0f, 0.0f }, { 55.0, 1.0f, 0.0f }, { 70.0, 0.61f, 0.02f }, { 100.0, 0.18f, 0.01f } };

    int frame = 0;
    float n = 0.0f;

    for (const auto& checkpoint : checkpoints)
    {
        const auto lastFrame = static_cast<int> (checkpoint.seconds * frameRate44k);

        for (; frame < lastFrame; ++frame)
            n = normaliseLevel (follower, 0.25f);

        EXPECT_NEAR (n, checkpoint.expected, checkpoint.tolerance) << checkpoint.seconds << " s";
    }
}

} // namespace
} // namespace korvalin
