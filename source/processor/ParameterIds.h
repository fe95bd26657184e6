/*
 * Holds the text ids of the parameters in one place, as constants for the single ones and as small
 * functions for those that exist once per band. The parameter tree finds and saves values by id,
 * so changing a string cuts existing sessions and presets off from that value.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::ParameterIds
{

inline constexpr const char* sensitivity = "sensitivity";
inline constexpr const char* masterBrightness = "masterBrightness";
inline constexpr const char* zoneStart = "zoneStart";
inline constexpr const char* zoneCount = "zoneCount";
inline constexpr const char* mergePolicy = "mergePolicy";
inline constexpr const char* brightnessFloor = "brightnessFloor";
inline constexpr const char* punch = "punch";
inline constexpr const char* aggressiveness = "aggressiveness";
inline constexpr const char* dynamics = "dynamics";
inline constexpr const char* effectMode = "effectMode";
inline constexpr const char* optColorRotate = "optColorRotate";
inline constexpr const char* optDropFlash = "optDropFlash";
inline constexpr const char* optAutoStrobe = "optAutoStrobe";
inline constexpr const char* optRoamCalm = "optRoamCalm";
inline constexpr const char* optHueBreath = "optHueBreath";
inline constexpr const char* optAutoGate = "optAutoGate";
inline constexpr const char* optTempoTrack = "optTempoTrack";
inline constexpr const char* strobeThreshold = "strobeThreshold";

// The band number is appended as it is, without a range check: band 3 gives "bandGain3". Each call
// builds a new string, so look ids up during setup and not per audio block.
inline juce::String bandGain (int band)   { return "bandGain" + juce::String (band); }
inline juce::String bandEffect (int band) { return "bandEffect" + juce::String (band); }
inline juce::String bandThresh (int band) { return "bandThresh" + juce::String (band); }

} // namespace korvalin::ParameterIds
