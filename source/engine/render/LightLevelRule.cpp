/*
 * Computes how bright one light is for one analysis frame. The band's gated value is shaped into a
 * base level, multiplied by the effect factor, mixed with the hit term when dynamics is on, and
 * lifted by the drop last. No state is kept between calls.
 */
#include "engine/render/LightLevelRule.h"

#include "engine/render/SectionBrightnessScale.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    float clamp01 (float value) noexcept
    {
        return std::min (std::max (value, 0.0f), 1.0f);
    }

    // Band values of a band the frame has no room for read as silence rather than past its end.
    const BandValues& bandValues (const AnalysisFrame& frame, int band) noexcept
    {
        static constexpr BandValues silence {};
        return (band >= 0 && band < maxBands) ? frame.bands[band] : silence;
    }
}

int effectForBand (int band, const EffectSelection& effects) noexcept
{
    // Stored choices sit one above the LightEffect values: 2 gives pulseEffect (1), and 0 falls
    // through to the effect mode.
    if (band >= 0 && band < maxBands && effects.bandEffect[band] >= 1)
        return effects.bandEffect[band] - 1;

    return effects.effectMode;
}

float effectShape (int effect, float beatPhase, int light, int lightCount) noexcept
{
    switch (effect)
    {
        case pulseEffect:
        {
            const auto fall = 1.0f - clamp01 (beatPhase);
            return fall * fall;
        }

        case strobeEffect:
            // Four flashes per beat, each lit for its first half: phase 0.10 gives 0.4 and full
            // level, 0.20 gives 0.8 and 0.08.
            return std::fmod (4.0f * beatPhase, 1.0f) < 0.5f ? 1.0f : 0.08f;

        case waveEffect:
        {
            // Distance from the wave's crest, measured around the ring of lights.
            const auto ring = static_cast<float> (std::max (lightCount, 1));
            auto distance = std::abs (static_cast<float> (light) - ring * beatPhase);
            // The shorter way round counts: with 10 lights at phase 0.9 the crest is at 9, so
            // light 0 is 1 away and gets about 0.54.
            distance = std::min (ring - distance, distance);
            return std::exp (-(distance * distance) / 1.62f);
        }

        default:
            return 1.0f;
    }
}

float computeLightLevel (const AnalysisFrame& frame, int band, int light, int lightCount,
                         const LightLevelTuning& tuning, const EffectSelection& effects) noexcept
{
    const auto& values = bandValues (frame, band);

    const auto floor = frame.silent ? 0.0f : clamp01 (tuning.brightnessFloor);
    const auto gated = clamp01 (values.gated);
    // An exponent below 1 lifts quiet bands: punch 0.5 gives 0.725, which turns a gated 0.25 into
    // about 0.37.
    const auto exponent = 1.0f - 0.55f * clamp01 (tuning.punch);
    const auto scale = sectionBrightnessScale (frame.section, frame.sectionIntensity);

    // Shrinking the range by 1 - floor before adding the floor maps 0 to the floor and 1 to 1.
    const auto base = clamp01 (std::pow (gated, exponent) * tuning.masterBrightness * scale * (1.0f - floor) + floor);
    auto level = effectShape (effectForBand (band, effects), frame.beatPhase, light, lightCount) * base;

    if (tuning.dynamics > 0.001f)
    {
        const auto hit = (band >= 0 && band < frame.bandCount) ? values.hit : 0.0f;
        const auto hitLevel = (0.55f + 0.45f * frame.hitDensity) * hit * tuning.masterBrightness * tuning.dynamics;
        const auto ratio = std::clamp (frame.dynamicsRatio, 0.25f, 1.6f);
        level = clamp01 (std::max (hitLevel, level) * (1.0f + tuning.dynamics * (ratio - 1.0f)));
    }

    // Lights that are practically off stay off when a drop lifts the rest.
    if (level > 0.0005f)
        level = std::min (1.0f, level + 0.4f * frame.dropFlash);

    return level;
}

} // namespace korvalin
