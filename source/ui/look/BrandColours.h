#pragma once

#include <cstdint>

namespace korvalin
{

/** The colours every window of the program draws with (ARGB, alpha in the top byte). The hairline colour
    0x22ffffff (track backgrounds, outlines, empty bars) is written as a literal where it is used. */
namespace BrandColours
{
    constexpr std::uint32_t backgroundTint   = 0xff0d0526;
    constexpr std::uint32_t orange           = 0xffff8800;
    constexpr std::uint32_t panel            = 0xff141524;
    constexpr std::uint32_t windowBackground = 0xff050514;
    constexpr std::uint32_t cyan             = 0xff45d9ff;
    constexpr std::uint32_t dimText          = 0x99ffffff;
    constexpr std::uint32_t green            = 0xff00ff88;
    constexpr std::uint32_t violet           = 0xffb578ff;
    constexpr std::uint32_t pink             = 0xffff1493;
    constexpr std::uint32_t text             = 0xfff2f0ff;
} // namespace BrandColours

} // namespace korvalin
