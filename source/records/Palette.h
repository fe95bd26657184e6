#pragma once

#include "records/AnalysisFrame.h"

#include <cstdint>

namespace korvalin
{

/** Colours per band as 0x00RRGGBB; bands at or above `count` use the default colour table. */
struct Palette
{
    int32_t count = 0;
    uint32_t rgb[maxBands] {};
};

} // namespace korvalin
