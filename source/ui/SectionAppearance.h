#pragma once

#include <cstdint>

namespace korvalin
{

/** The name a musical section is shown under; values outside the known range read as CALM. */
const char* sectionName (int section) noexcept;

/** The colour (opaque ARGB) of a musical section's pill; values outside the known range take CALM's. */
uint32_t sectionColour (int section) noexcept;

} // namespace korvalin
