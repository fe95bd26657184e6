/*
 * Maps a section to a fixed brightness factor, except Building, which climbs from 0.2 to 1.0: an
 * intensity of 0.5 gives 0.6.
 */
#include "engine/render/SectionBrightnessScale.h"

#include "records/AnalysisFrame.h"

#include <algorithm>

namespace korvalin
{

float sectionBrightnessScale (int section, float intensity) noexcept
{
    switch (section)
    {
        case Building:  return 0.2f + 0.8f * std::clamp (intensity, 0.0f, 1.0f);
        case Sustained: return 0.98f;
        case Falling:   return 0.7f;
        case Breakdown: return 0.18f;
        default:        return 0.25f;
    }
}

} // namespace korvalin
