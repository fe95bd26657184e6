#pragma once

#include "records/DefaultBandColours.h"

#include <cstdint>

namespace korvalin::test
{

/** Entry `index` (0..5) of the default colour table at 8 bits per channel, as 0xRRGGBB: how the engine, the
    panels and a stored palette hold a colour the user did not pick. Each channel goes through the code's own
    rounding, so a channel that falls on a half step reads here as it does there. Tests take the defaults from
    here so that only the records test that pins the table knows its values. */
inline std::uint32_t getDefaultColourRgb (int index)
{
    const auto entry = getDefaultColourEntry (index);
    const auto eightBit = [] (float channel) { return static_cast<std::uint32_t> (toEightBitChannel (channel)); };
    return (eightBit (entry.red) << 16) | (eightBit (entry.green) << 8) | eightBit (entry.blue);
}

/** The same entry as an opaque ARGB colour, as the editor and its panels draw it. */
inline std::uint32_t getDefaultColourArgb (int index)
{
    return 0xff000000u | getDefaultColourRgb (index);
}

} // namespace korvalin::test
