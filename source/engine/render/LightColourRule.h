#pragma once

#include "engine/render/ColourSpace.h"
#include "records/AnalysisFrame.h"

namespace korvalin
{

/** Where the drop envelope pulls every light's colour. */
constexpr CieXy dropPullTargetXy { 0.3227f, 0.329f };

/** The chromaticity of a light driven by band `band`: the band's colour, pulled toward white by up to
    30 % as the frame's drop envelope rises.
*/
CieXy computeLightColour (const AnalysisFrame& frame, int band, const BandColourSet& colours) noexcept;

} // namespace korvalin
