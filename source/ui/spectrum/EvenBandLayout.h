#pragma once

#include "records/BandConfig.h"

namespace korvalin
{

/** A layout of count bands (clamped to 1..12) splitting 20 Hz..20 kHz evenly on the logarithmic axis, named
    like the default layout when there are six and B1, B2, ... otherwise. Entries from count upward keep the
    default layout's values. */
BandConfig makeEvenBandLayout (int count) noexcept;

/** Names band `index` of a layout of `count` bands: the default names when there are six, whatever the
    edges, and B1, B2, ... otherwise. */
void setLayoutBandName (BandRange& band, int index, int count) noexcept;

} // namespace korvalin
