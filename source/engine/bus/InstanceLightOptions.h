#pragma once

#include "engine/bus/InstanceSlot.h"
#include "records/LightFrame.h"

namespace korvalin
{

/** In calm passages a bright spot wanders slowly along the lights: one light every 500 ticks. */
void applyCalmRoaming (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, LightRecord* lights, int count) noexcept;

/** Arms, holds and smooths the automatic strobe from the section intensity; once per tick. */
void updateAutoStrobe (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, float threshold) noexcept;

/** Flashes the lights white on the beat grid while the strobe level is up, darkens them between flashes. */
void applyAutoStrobe (const InstanceSlot& slot, const AnalysisFrame& frame, float masterBrightness,
                      LightRecord* lights, int count) noexcept;

/** Raises every light toward full white by the squared drop-flash level, then fades the level over one beat. */
void applyDropFlash (InstanceSlot& slot, const AnalysisFrame& frame, bool enabled, LightRecord* lights, int count) noexcept;

} // namespace korvalin
