#pragma once

#include <cstdint>

namespace korvalin
{

/** The name a musical section is shown under; values outside the known range read as CALM. */
const char* sectionName (int section) noexcept;

/** The colour (opaque ARGB) of a musical section's pill; values outside the known range take CALM's. */
uint32_t sectionColour (int section) noexcept;

/** The colour (opaque ARGB) of a section's name on its pill: the section colour itself, or a lighter tint of
    its hue where the section colour is too dark to read on the pill. */
uint32_t sectionCaptionColour (int section) noexcept;

} // namespace korvalin
