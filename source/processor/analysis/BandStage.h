#pragma once

#include "processor/analysis/AgcFollower.h"
#include "records/AnalysisFrame.h"

namespace korvalin
{

/** Turns each band's RMS and flux into its normalised level, gated level and hit envelope, and keeps
    the decaying hit count behind the frame's hit density. Runs once per frame. */
class BandStage
{
public:
    /** What the frame stage hands over for one frame; arrays hold one entry per band slot. */
    struct Input
    {
        const float* rms = nullptr;        // band RMS magnitude, before the gain
        const float* flux = nullptr;       // band spectral flux
        const float* gain = nullptr;       // the bands' gain parameters
        const float* threshold = nullptr;  // the bands' gate parameters
        int count = 0;                     // bands in use, 0..12
        bool silent = false;
        bool bandsChanged = false;         // re-seeds the followers of the bands in use
    };

    /** Coefficients at the frame rate, and every follower, level and hit state cleared. */
    void prepare (double frameRate) noexcept;

    /** Fills bands 0..count-1 and the level of the frame, and adds this frame's hits to the hit count. */
    void process (const Input& input, AnalysisFrame& frame) noexcept;

    /** Decays the hit count (after this frame's hits were added) and returns the hit density, 0..1. */
    float advanceHitDensity() noexcept;

    /** The gate: the level above the threshold rescaled to 0..1; a threshold of 0.001 or less passes the level. */
    static float gateLevel (float level, float threshold) noexcept
    {
        if (threshold <= 0.001f)
            return level;

        return level > threshold ? (level - threshold) / (1.0f - threshold) : 0.0f;
    }

    const AgcFollower& getLevelFollower (int band) const noexcept { return levelAgc[band]; }
    const AgcFollower& getFluxFollower (int band) const noexcept { return fluxAgc[band]; }
    float getBandLevel (int band) const noexcept { return bandLevel[band]; }
    float getHitEnvelope (int band) const noexcept { return hitEnv[band]; }
    int getHitHold (int band) const noexcept { return hitHold[band]; }
    float getBandAttackCoef() const noexcept { return bandAttackCoef; }
    float getBandReleaseCoef() const noexcept { return bandReleaseCoef; }
    int getHitHoldFrames() const noexcept { return hitHoldFrames; }
    float getHitDecay() const noexcept { return hitDecay; }
    float getHitCount() const noexcept { return hitCount; }
    float getHitCountDecay() const noexcept { return hitCountDecay; }

private:
    AgcFollower levelAgc[maxBands];
    AgcFollower fluxAgc[maxBands];
    float bandLevel[maxBands] {};
    float bandAttackCoef = 0.0f;
    float bandReleaseCoef = 0.0f;
    float hitEnv[maxBands] {};
    int hitHold[maxBands] {};
    int hitHoldFrames = 2;
    float hitDecay = 0.0f;
    float hitCount = 0.0f;
    float hitCountDecay = 0.0f;
};

} // namespace korvalin
