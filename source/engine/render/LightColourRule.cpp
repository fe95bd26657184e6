/*
 * Blends a band's chromaticity linearly toward dropPullTargetXy by 0.3 times the drop envelope, so
 * a flash of 0.5 moves it 15 % of the way.
 */
#include "engine/render/LightColourRule.h"

#include <algorithm>

namespace korvalin
{

CieXy computeLightColour (const AnalysisFrame& frame, int band, const BandColourSet& colours) noexcept
{
    const auto colour = bandColourToXy (band, std::max (frame.bandCount, 1), colours);
    const auto pull = 0.3f * frame.dropFlash;

    return { colour.x + (dropPullTargetXy.x - colour.x) * pull,
             colour.y + (dropPullTargetXy.y - colour.y) * pull };
}

} // namespace korvalin
