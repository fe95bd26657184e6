#pragma once

#include "engine/render/BandColours.h"

namespace korvalin
{

struct InstanceSlot;

/** Bus thread, under the bus lock: the instance's band colours for this tick.

    Consumes the slot's rotate request (advancing `rotation` once when colour rotation is on, whatever the
    number of boundaries behind it), reads the newest palette and applies the hue breath when it is on.
*/
BandColourSet buildBandColours (InstanceSlot& slot, const AnalysisFrame& frame) noexcept;

} // namespace korvalin
