#include "engine/bus/InstanceBandColours.h"

#include "engine/bus/InstanceSlot.h"

#include <algorithm>

namespace korvalin
{

BandColourSet buildBandColours (InstanceSlot& slot, const AnalysisFrame& frame) noexcept
{
    // The frame's band count as the colour set holds it; twelve is the most a set has room for.
    const auto n = std::clamp (frame.bandCount, 1, maxBands);

    // A boundary seen while rotation is off is dropped, not kept for later.
    if (slot.rotateRequest)
    {
        slot.rotateRequest = false;

        if (slot.optColorRotate.load (std::memory_order_relaxed))
            slot.rotation = (slot.rotation + 1) % n;
    }

    const auto palette = slot.palettes.read();
    const auto hueOffset = slot.optHueBreath.load (std::memory_order_relaxed) ? hueBreathOffset (frame.beatPosition)
                                                                             : 0.0f;

    return makeBandColours (palette, n, slot.rotation, hueOffset);
}

} // namespace korvalin
