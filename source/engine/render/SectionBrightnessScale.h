#pragma once

namespace korvalin
{

/** How bright the lights run in a section of the music: building ramps with its intensity, sustained runs
    almost full, calm and breakdown stay low. Sections outside the known range count as calm.
*/
float sectionBrightnessScale (int section, float intensity) noexcept;

} // namespace korvalin
