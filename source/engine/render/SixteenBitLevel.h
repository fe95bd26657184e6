#pragma once

#include <algorithm>
#include <cstdint>

namespace korvalin
{

/** A 0..1 value as a 16-bit light value, limited to that range; a value that is not a number (a broken
    frame) gives 0 rather than an undefined conversion. */
inline uint16_t toSixteenBit (float unitValue) noexcept
{
    if (! (unitValue > 0.0f))
        return 0;

    return static_cast<uint16_t> (std::min (unitValue, 1.0f) * 65535.0f);
}

} // namespace korvalin
