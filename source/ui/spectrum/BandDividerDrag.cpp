/*
 * Keeps a dragged band edge a minimum ratio away from its neighbours and turns a height on the
 * plot into a gate level.
 */
#include "ui/spectrum/BandDividerDrag.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    constexpr float lowestDividerHz = 24.0f;
    constexpr float highestDividerHz = 19000.0f;
    constexpr float minimumDividerRatio = 1.06f;
    constexpr float highestGate = 0.95f;

    float limitDividerFrequency (const BandConfig& config, int divider, float wantedHz) noexcept
    {
        const auto count = std::min (static_cast<int> (config.count), maxBands);

        const auto lower = divider == 0 ? lowestDividerHz
                                        : config.bands[divider - 1].hiHz * minimumDividerRatio;
        const auto upper = divider < count - 2 ? config.bands[divider + 1].hiHz / minimumDividerRatio
                                               : highestDividerHz;

        // Not std::clamp, which requires ordered limits: with dividers at 100 and 110 Hz around
        // this one they are 106 and about 103.8, so 90 Hz gives 106 and 108 Hz gives 103.8.
        if (wantedHz < lower)
            return lower;

        return std::min (wantedHz, upper);
    }
}

bool moveBandDivider (BandConfig& config, int divider, float wantedHz) noexcept
{
    const auto count = std::min (static_cast<int> (config.count), maxBands);

    if (divider < 0 || divider > count - 2)
        return false;

    const auto edge = limitDividerFrequency (config, divider, wantedHz);
    config.bands[divider].hiHz = edge;
    config.bands[divider + 1].loHz = edge;
    return true;
}

float gateFromPlotY (float y, float plotTop, float plotHeight) noexcept
{
    // Written as a negation so that a NaN height is turned away too, not only zero and negative
    // ones.
    if (! (plotHeight > 0.0f))
        return 0.0f;

    return std::clamp ((plotTop + plotHeight - y) / plotHeight, 0.0f, highestGate);
}

} // namespace korvalin
