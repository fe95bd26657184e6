#pragma once

namespace korvalin::StatePropertyIds
{

// Text properties on the root of the saved tree, beside the parameters.
inline constexpr const char* bandConfig = "bandConfig";
inline constexpr const char* channelMap = "channelMap";
inline constexpr const char* palette = "palette";

} // namespace korvalin::StatePropertyIds
