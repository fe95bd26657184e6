/*
 * Folds one instance's light into a running result, with brightness deciding whose chromaticity is
 * kept. Call order matters for ties and under mergePriority.
 */
#include "engine/render/MergeLight.h"

#include <algorithm>

namespace korvalin
{

void mergeLight (LightRecord& merged, const LightRecord& instance, int policy) noexcept
{
    switch (policy)
    {
        case mergeAdditive:
            // The colour is settled before the sum is stored, because the comparison needs the
            // brightness from before this instance.
            if (instance.brightness > merged.brightness)
            {
                merged.x = instance.x;
                merged.y = instance.y;
            }
            // The sum is formed as int, so 40000 + 30000 reaches 70000 and is limited to 65535
            // instead of wrapping.
            merged.brightness = static_cast<uint16_t> (std::min (instance.brightness + merged.brightness, 65535));
            break;

        case mergePriority:
            if (merged.brightness == 0 && instance.brightness > 0)
            {
                merged.x = instance.x;
                merged.y = instance.y;
                merged.brightness = instance.brightness;
            }
            break;

        default:
            // Ties keep the merged value, so the instance registered first wins.
            if (instance.brightness > merged.brightness)
            {
                merged.x = instance.x;
                merged.y = instance.y;
                merged.brightness = instance.brightness;
            }
            break;
    }
}

} // namespace korvalin
