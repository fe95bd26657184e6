/*
 * Drives the per-band stage that turns raw band energy and flux into smoothed levels, gated
 * levels, hit envelopes and a hit density. A rig holds one prepared stage and its input arrays; a
 * test edits the arrays, calls step once a frame, and reads either the returned frame or the
 * stage's own state. The stage carries followers, levels, envelopes, holds and the hit count from
 * step to step, so the order of frames matters and independent cases each need a new rig.
 */
#include "processor/analysis/BandStage.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvalin
{
namespace
{

constexpr double frameRate44k = 44100.0 / 512.0;

/** One band stage with per-band inputs that a test sets before each frame. */
struct BandStageRig
{
    // Unit gains make raw equal to rms, and the zero thresholds leave the gates open, so a test
    // sets only what it is about.
    BandStageRig() { stage.prepare (frameRate44k); gain.fill (1.0f); }

    AnalysisFrame step (bool silent = false, bool bandsChanged = false)
    {
        BandStage::Input input;
        input.rms = rms.data();
        input.flux = flux.data();
        input.gain = gain.data();
        input.threshold = threshold.data();
        input.count = count;
        input.silent = silent;
        input.bandsChanged = bandsChanged;

        auto frame = initAnalysisFrame();
        stage.process (input, frame);
        // The density has its own call, made once a frame after process; skipping or repeating it
        // would change how fast the hit count decays.
        frame.hitDensity = stage.advanceHitDensity();
        return frame;
    }

    BandStage stage;
    std::array<float, maxBands> rms {}, flux {}, gain {}, threshold {};
    int count = 6;
};

TEST (BandStage, CoefficientsAt44k)
{
    BandStage stage;
    stage.prepare (frameRate44k);
    EXPECT_NEAR (stage.getBandAttackCoef(), 0.5388f, 0.0001f);
    EXPECT_NEAR (stage.getBandReleaseCoef(), 0.05140f, 0.00001f);
    // Unlike the attack and release shares above, this is the factor kept each frame: the envelope
    // is multiplied by it.
    EXPECT_NEAR (stage.getHitDecay(), 0.93754f, 0.00001f);
    EXPECT_EQ (stage.getHitHoldFrames(), 4);
    EXPECT_NEAR (stage.getHitCountDecay(), 0.99229f, 0.00001f);

    for (int band = 0; band < maxBands; ++band)
    {
        EXPECT_NEAR (stage.getLevelFollower (band).riseCoef, 0.03796f, 0.00001f);
        EXPECT_NEAR (stage.getFluxFollower (band).floorRiseCoef, 0.000464f, 0.000001f);
    }
}

TEST (BandStage, HitHoldFramesHasAFloorOfTwo)
{
    struct Case { double frameRate; int holdFrames; };
    // The cases fit 50 ms of frames with the fraction dropped: 375 frames a second give 18.75, so
    // 18. At 8 kHz that would be 0.78, and the lower limit of 2 applies.
    const Case cases[] { { 44100.0 / 512.0, 4 }, { 48000.0 / 512.0, 4 }, { 192000.0 / 512.0, 18 }, { 8000.0 / 512.0, 2 } };

    for (const auto& c : cases)
    {
        BandStage stage;
        stage.prepare (c.frameRate);
        EXPECT_EQ (stage.getHitHoldFrames(), c.holdFrames) << c.frameRate;
    }
}

TEST (BandStage, FirstFrameWithSignalJumpsByTheAttackCoefficient)
{
    BandStageRig rig;
    rig.rms.fill (0.3f);
    const auto frame = rig.step();

    for (int band = 0; band < rig.count; ++band)
    {
        // The follower normalises a first non-zero input to 1, and the level moves from 0 towards
        // it by the attack share, to about 0.54.
        EXPECT_FLOAT_EQ (frame.bands[band].level, rig.stage.getBandAttackCoef()) << band;
        EXPECT_FLOAT_EQ (frame.bands[band].raw, 0.3f);
        EXPECT_FLOAT_EQ (frame.bands[band].gated, frame.bands[band].level);  // no gate
    }

    for (int band = rig.count; band < maxBands; ++band)
        EXPECT_EQ (frame.bands[band].level, 0.0f);
}

TEST (BandStage, GateRule)
{
    struct Case { float level; float threshold; float gated; };
    // What lies above the threshold is stretched back to 0..1: 0.75 over 0.5 gives 0.25 / 0.5 =
    // 0.5, and 1 stays 1. A level equal to the threshold is shut. Thresholds up to 0.001 count as
    // no gate, which is why 0.001 passes 0.4 unchanged but 0.0011 does not.
    const Case cases[] {
        { 0.75f, 0.5f, 0.5f }, { 0.5f, 0.5f, 0.0f }, { 0.3f, 0.5f, 0.0f }, { 1.0f, 0.5f, 1.0f },
        { 0.4f, 0.001f, 0.4f }, { 0.4f, 0.0f, 0.4f }, { 0.4f, 0.0011f, (0.4f - 0.0011f) / (1.0f - 0.0011f) },
        { 0.96f, 0.95f, (0.96f - 0.95f) / 0.05f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (BandStage::gateLevel (c.level, c.threshold), c.gated) << c.level << " over " << c.threshold;
}

TEST (BandStage, FrameGatedValuesFollowTheGateParameter)
{
    BandStageRig rig;
    // The levels climb as 0.54, 0.79, 0.90, so the band with threshold 0.9 opens only on the third
    // frame and the run covers both shut and open gates.
    rig.threshold = { 0.0f, 0.1f, 0.3f, 0.5f, 0.9f, 0.001f };
    rig.rms.fill (0.3f);

    for (int frame = 0; frame < 20; ++frame)
    {
        const auto result = rig.step();

        for (int band = 0; band < rig.count; ++band)
            EXPECT_FLOAT_EQ (result.bands[band].gated, BandStage::gateLevel (result.bands[band].level, rig.threshold[static_cast<size_t> (band)]));
    }
}

TEST (BandStage, HitsAreHeldApartByTheHoldFrames)
{
    struct Case { std::vector<int> crossings; std::vector<int> hits; };
    // A hit at frame 10 blocks the next three frames, and frame 14 is the first that can hit
    // again. A crossing inside the hold is dropped, not postponed, so 13 alone never produces a
    // second hit.
    const Case cases[] {
        { { 10, 12, 14 }, { 10, 14 } },
        { { 10, 11, 12, 13, 14, 15 }, { 10, 14 } },
        { { 10, 13 }, { 10 } },
        { { 10, 20 }, { 10, 20 } },
    };

    for (const auto& c : cases)
    {
        BandStageRig rig;
        rig.count = 1;
        std::vector<int> hits;

        for (int frame = 0; frame < 24; ++frame)
        {
            const auto crossing = std::find (c.crossings.begin(), c.crossings.end(), frame) != c.crossings.end();
            rig.flux[0] = crossing ? 1.0f : 0.0f;
            rig.rms[0] = 0.2f;
            const auto result = rig.step();

            // Only a new hit sets the envelope to exactly 1; on other frames it has already
            // decayed below that.
            if (rig.stage.getHitEnvelope (0) == 1.0f)
                hits.push_back (frame);

            EXPECT_EQ (result.bands[0].hit, rig.stage.getHitEnvelope (0));  // ungated: hit shows as is
        }

        EXPECT_EQ (hits, c.hits);
    }
}

TEST (BandStage, AHitWhileGatedShutRestartsTheEnvelopeButReportsZero)
{
    BandStageRig rig;
    rig.count = 1;
    // After two frames the level is at most about 0.79, so this threshold keeps the gate shut when
    // the hit comes.
    rig.threshold[0] = 0.95f;
    rig.rms[0] = 0.2f;
    rig.step();
    rig.flux[0] = 1.0f;
    const auto frame = rig.step();

    EXPECT_EQ (frame.bands[0].gated, 0.0f);
    EXPECT_EQ (frame.bands[0].hit, 0.0f);
    EXPECT_EQ (rig.stage.getHitEnvelope (0), 1.0f);
    EXPECT_EQ (rig.stage.getHitHold (0), 4);
    EXPECT_GT (rig.stage.getHitCount(), 0.9f);
}

TEST (BandStage, SilentFramesDecayLevelsAndHitsAndKeepTheFollowers)
{
    BandStageRig rig;
    rig.rms.fill (0.3f);
    rig.flux.fill (2.0f);
    const auto loud = rig.step();
    const auto levelPeak = rig.stage.getLevelFollower (0).peak;
    const auto fluxFloor = rig.stage.getFluxFollower (0).floor;
    // The strict decrease checked below needs envelopes that start above zero.
    ASSERT_EQ (rig.stage.getHitEnvelope (0), 1.0f);

    auto previous = loud;

    for (int frame = 0; frame < 10; ++frame)
    {
        rig.flux.fill (frame % 2 == 0 ? 50.0f : 0.0f);  // would hit if the frame were not silent
        const auto silent = rig.step (true);

        for (int band = 0; band < rig.count; ++band)
        {
            EXPECT_FLOAT_EQ (silent.bands[band].level,
                             previous.bands[band].level * (1.0f - rig.stage.getBandReleaseCoef()));
            EXPECT_LT (silent.bands[band].hit, previous.bands[band].hit);
        }

        previous = silent;
    }

    EXPECT_EQ (rig.stage.getLevelFollower (0).peak, levelPeak);
    EXPECT_EQ (rig.stage.getFluxFollower (0).floor, fluxFloor);
    // Ten decays and no restart leave about 0.52; a single hit accepted during silence would lift
    // the envelope well above that.
    EXPECT_NEAR (rig.stage.getHitEnvelope (0), std::pow (rig.stage.getHitDecay(), 10.0f), 1.0e-5f);
}

TEST (BandStage, ReseedContinuesNearTheSmoothedLevelAndPutsFluxAtHalfRange)
{
    BandStageRig rig;
    rig.count = 2;

    for (int frame = 0; frame < 400; ++frame)
    {
        rig.rms = { frame % 40 < 20 ? 0.5f : 0.1f, 0.02f };
        // The last spike falls on frame 378, so its hold has run out before the reseed, and the
        // envelope check at the end really tests the reseeded flux.
        rig.flux = { frame % 7 == 0 && frame < 380 ? 3.0f : 0.2f, 0.1f };
        rig.step();
    }

    const auto levelBefore = rig.stage.getBandLevel (0);
    rig.rms[0] = 0.3f;
    rig.flux[0] = 0.8f;
    const auto reseeded = rig.step (false, true);

    // The seed puts raw / peak at the smoothed level, so the normalised step lands close to it.
    const auto& levelFollower = rig.stage.getLevelFollower (0);
    // A smoothed level of 0.4, for example, would seed the peak at 0.3 / 0.4 = 0.75. The lower
    // bound of 0.05 keeps a near-zero level from seeding a huge peak.
    EXPECT_NEAR (0.3f / levelFollower.peak, std::clamp (levelBefore, 0.05f, 1.0f), 0.01f);
    EXPECT_NEAR (reseeded.bands[0].level, levelBefore, 0.02f);
    EXPECT_LT (levelFollower.floor, 0.001f);

    const auto& fluxFollower = rig.stage.getFluxFollower (0);
    // Half range means a peak of twice the flux, here about 1.6.
    EXPECT_NEAR (0.8f / fluxFollower.peak, 0.5f, 0.01f);
    EXPECT_LT (rig.stage.getHitEnvelope (0), 1.0f);  // half range is below the hit threshold
}

TEST (BandStage, FrameLevelIsTheRmsOfRawValuesWithGains)
{
    BandStageRig rig;
    rig.count = 3;
    rig.rms = { 0.2f, 0.4f, 0.1f };
    rig.gain = { 2.0f, 0.0f, 1.0f };
    const auto frame = rig.step();

    EXPECT_FLOAT_EQ (frame.bands[0].raw, 0.4f);
    EXPECT_FLOAT_EQ (frame.bands[1].raw, 0.0f);  // gain 0 mutes the band
    // The muted band still counts in the divisor: 0.17 / 3 gives a level of about 0.238. The sum
    // uses raw values, so no smoothing delays it.
    EXPECT_FLOAT_EQ (frame.level, std::sqrt ((0.16f + 0.0f + 0.01f) / 3.0f));

    rig.count = 0;
    // No bands means a level of 0 instead of a division by zero.
    EXPECT_EQ (rig.step().level, 0.0f);
}

TEST (BandStage, HitDensityFollowsTheHitRate)
{
    struct Case { int framesPerHit; float expectedDensity; };
    // One band hitting h times a second holds the count near 1.5 h, the density near 0.15 h.
    const Case cases[] { { 43, 0.3f }, { 86, 0.15f }, { 17, 0.75f }, { 8, 1.0f } };

    for (const auto& c : cases)
    {
        BandStageRig rig;
        rig.count = 1;
        float densitySum = 0.0f;
        int densityFrames = 0;

        for (int frame = 0; frame < 3000; ++frame)
        {
            rig.flux[0] = frame % c.framesPerHit == 0 ? 10.0f : 0.0f;
            const auto density = rig.step().hitDensity;

            // By frame 2000, about 23 s in, the count has long settled. Averaging the rest evens
            // out the jump at each hit and the decay after it.
            if (frame >= 2000)
            {
                densitySum += density;
                ++densityFrames;
            }
        }

        const auto hitsPerSecond = frameRate44k / c.framesPerHit;
        const auto expected = std::min (0.15f * static_cast<float> (hitsPerSecond), 1.0f);
        EXPECT_NEAR (densitySum / static_cast<float> (densityFrames), expected, 0.03f) << c.framesPerHit;
    }
}

TEST (BandStage, HitCountHalvesInAboutOnePointOhFourSeconds)
{
    BandStageRig rig;
    rig.count = 1;
    rig.flux[0] = 10.0f;
    rig.step();
    rig.flux[0] = 0.0f;
    const auto start = rig.stage.getHitCount();
    // The count decays with a time constant of 1.5 s, so it halves after 1.5 * ln 2 = 1.04 s, or
    // 90 frames. The flux stays at zero meanwhile, so no new hit adds to it.
    const auto halfLifeFrames = static_cast<int> (std::round (1.5 * std::log (2.0) * frameRate44k));

    for (int frame = 0; frame < halfLifeFrames; ++frame)
        rig.step();

    EXPECT_NEAR (rig.stage.getHitCount() / start, 0.5f, 0.01f);
}

} // namespace
} // namespace korvalin
