/*
 * Sorts a copy of a band's recent levels and derives its gate from two percentiles of them.
 */
#include "ui/spectrum/AutoGate.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    constexpr float quietPeak = 0.05f;
    constexpr float peakFactor = 0.85f;
    constexpr float gateCap = 0.9f;
}

float computeAutoGate (const float* levels, int count) noexcept
{
    const auto n = std::min (count, autoGateMaximumHistory);

    if (levels == nullptr || n <= 0)
        return 0.0f;

    float sorted[autoGateMaximumHistory];
    std::copy (levels, levels + n, sorted);
    std::sort (sorted, sorted + n);

    const auto last = static_cast<float> (n - 1);
    // The index is truncated: 60 levels give last = 59, so p98 is sorted[57] (from 57.82) and p75
    // is sorted[44] (from 44.25).
    const auto p98 = sorted[static_cast<int> (last * 0.98f)];
    const auto p75 = sorted[static_cast<int> (last * 0.75f)];

    if (p98 < quietPeak)
        return 0.0f;

    return std::clamp (std::min (peakFactor * p98, p75), 0.0f, gateCap);
}

} // namespace korvalin
