#pragma once

#include "engine/render/EffectSelection.h"
#include "records/AnalysisFrame.h"

namespace korvalin
{

/** The instance's light parameters that shape every light's level. */
struct LightLevelTuning
{
    float masterBrightness = 1.0f;
    float brightnessFloor = 0.12f;
    float punch = 0.5f;
    float dynamics = 0.7f;
};

/** The effect that shapes band `band`: its own choice when it has one, else the instance's effect mode. */
int effectForBand (int band, const EffectSelection& effects) noexcept;

/** The factor an effect applies at a beat phase; Wave also needs the light's place among `lightCount`. */
float effectShape (int effect, float beatPhase, int light, int lightCount) noexcept;

/** The 0..1 level of light `light` of `lightCount`, driven by band `band` of the frame: floor, punch,
    section scale, effect shape, the dynamics hit term and the drop envelope.
*/
float computeLightLevel (const AnalysisFrame& frame, int band, int light, int lightCount,
                         const LightLevelTuning& tuning, const EffectSelection& effects) noexcept;

} // namespace korvalin
