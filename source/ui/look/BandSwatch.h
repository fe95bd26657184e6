#pragma once

#include "records/Palette.h"

#include <cstdint>

namespace korvalin
{

/** The opaque ARGB colour a band is shown in: its palette entry if the palette has one, else the default
    table colour for a layout of `bandCount` bands. */
std::uint32_t getBandArgb (const Palette& palette, int band, int bandCount) noexcept;

} // namespace korvalin
