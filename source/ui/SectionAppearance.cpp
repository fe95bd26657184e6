/*
 * Maps a section number to its label and its colour through two parallel switches. They must stay
 * in step: a section added to only one of them would still get CALM's entry from the other's
 * default branch.
 */
#include "SectionAppearance.h"

#include "BrandColours.h"
#include "processor/AnalysisFrame.h"

namespace korvalin
{

const char* sectionName (int section) noexcept
{
    switch (section)
    {
        case Building:  return "BUILDING";
        case Sustained: return "SUSTAINED";
        case Falling:   return "FALLING";
        case Breakdown: return "BREAKDOWN";
        default:        return "CALM";
    }
}

uint32_t sectionColour (int section) noexcept
{
    switch (section)
    {
        case Building:  return 0xffffff00;
        case Sustained: return BrandColours::orange;
        case Falling:   return BrandColours::violet;
        case Breakdown: return 0xff4b0082;
        default:        return 0xff32cd32;
    }
}

} // namespace korvalin
