#pragma once

#include "records/LightFrame.h"

namespace korvalin
{

enum MergePolicy
{
    mergeMax = 0,
    mergeAdditive = 1,
    mergePriority = 2
};

/** Merges one instance's light into the merged light; unknown policies merge as Max. */
void mergeLight (LightRecord& merged, const LightRecord& instance, int policy) noexcept;

} // namespace korvalin
