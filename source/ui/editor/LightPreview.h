#pragma once

#include "engine/render/LightLevelRule.h"
#include "records/AnalysisFrame.h"
#include "records/ChannelMap.h"
#include "records/LightFrame.h"
#include "records/Palette.h"

#include <cstdint>

namespace korvalin
{

/** The colour and level that a light of the bus's merged frame shows as: its chromaticity at full
    luminance in sRGB, or the unlit panel colour when it is practically off. */
void showMergedLight (const LightRecord& light, uint32_t& colour, float& level) noexcept;

/** The editor's own preview of this instance's lights while the bus does not stream: every light of
    `lightCount` (at most 64) routed through `map`, with the shared level rule, the floor applied even
    to a silent frame, and the plain palette or default band colour (opaque ARGB). Unmapped lights are
    dark. */
void previewLights (const AnalysisFrame& frame, const ChannelMap& map, const Palette& palette,
                    const LightLevelTuning& tuning, const EffectSelection& effects, int lightCount,
                    uint32_t (&colours)[maxChannels], float (&levels)[maxChannels]) noexcept;

} // namespace korvalin
