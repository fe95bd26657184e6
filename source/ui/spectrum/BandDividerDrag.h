#pragma once

#include "records/BandConfig.h"

namespace korvalin
{

/** Moves divider d of a layout (the upper edge of band d, which is the lower edge of band d + 1) to a wanted
    frequency, kept no lower than 24 Hz for the first divider, else 1.06 times the divider below, and no higher
    than the divider above divided by 1.06, or 19000 Hz for the last divider. Where the two limits cross, a
    frequency below the lower one gives the lower one and any other gives the upper one. Returns false,
    changing nothing, when d is not a divider of the layout. */
bool moveBandDivider (BandConfig& config, int divider, float wantedHz) noexcept;

/** The gate (0..0.95) for a position y on a plot with the given top and height; a plot without height gives 0. */
float gateFromPlotY (float y, float plotTop, float plotHeight) noexcept;

} // namespace korvalin
