#pragma once

#include "engine/render/BandColours.h"
#include "engine/render/LightLevelRule.h"
#include "records/ChannelMap.h"
#include "records/LightFrame.h"

namespace korvalin
{

/** Zone routing: lights zoneStart .. (zoneStart + zoneCount - 1), clipped to the `lightCount` lights, are
    spread evenly over the frame's bands from the lowest up; every other light is dark. A zone count of 0
    runs to the last light.

    Writes `x`, `y` and `brightness` of the zone's lights and the brightness of every light below
    `lightCount` (0..64); `channelId` is never touched.
*/
void buildSpreadFrame (const AnalysisFrame& frame, int lightCount, int zoneStart, int zoneCount,
                       const LightLevelTuning& tuning, const EffectSelection& effects,
                       const BandColourSet& colours, LightRecord (&output)[maxChannels]) noexcept;

/** Channel-map routing: light c follows band map.band[c]; a light whose entry is negative or not a band of
    the frame, or that lies beyond the map, is dark. Writes the same fields as buildSpreadFrame.
*/
void buildMappedFrame (const AnalysisFrame& frame, const ChannelMap& map,
                       const LightLevelTuning& tuning, const EffectSelection& effects,
                       const BandColourSet& colours, LightRecord (&output)[maxChannels], int lightCount) noexcept;

/** One rendered light: the level and colour rules for light `light` of `lightCount`, driven by `band`. */
void renderLight (const AnalysisFrame& frame, int band, int light, int lightCount,
                  const LightLevelTuning& tuning, const EffectSelection& effects,
                  const BandColourSet& colours, LightRecord& record) noexcept;

} // namespace korvalin
