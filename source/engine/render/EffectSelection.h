#pragma once

#include "records/AnalysisFrame.h"

#include <cstdint>

namespace korvalin
{

/** Light effect shapes, in the order of the effect-mode choice. */
enum LightEffect : int
{
    directEffect = 0,
    pulseEffect = 1,
    strobeEffect = 2,
    waveEffect = 3
};

/** Which effect shapes each band's lights: a band entry of 0 follows `effectMode`, 1..4 pick
    Direct, Pulse, Strobe or Wave for that band alone.
*/
struct EffectSelection
{
    int effectMode = directEffect;
    int8_t bandEffect[maxBands] {};
};

} // namespace korvalin
