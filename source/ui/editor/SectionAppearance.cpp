/*
 * Maps a section number to its name and colours through switches whose default branch serves calm
 * and unknown values alike.
 */
#include "ui/editor/SectionAppearance.h"

#include "records/AnalysisFrame.h"
#include "ui/look/BrandColours.h"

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

// The Breakdown tint averages each channel of the pill colour with 255: red 0x4b is 75, and (75 +
// 255) / 2 = 165, which is 0xa5.
uint32_t sectionCaptionColour (int section) noexcept
{
    // Indigo on the near-black pill reads at about 1.5:1; half-way to white it reads at about 5.8:1.
    return section == Breakdown ? 0xffa580c0 : sectionColour (section);
}

} // namespace korvalin
