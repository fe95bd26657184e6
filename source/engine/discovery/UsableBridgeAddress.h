#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace korvalin
{

/** True for an IPv4 address a bridge can have: not in 0.0.0.0/8 ("this network"), not multicast
    (224.0.0.0/4), not reserved or broadcast (240.0.0.0/4, which holds 255.255.255.255). Loopback is
    allowed. Octets in network order. */
bool isUsableBridgeAddress (const std::array<uint8_t, 4>& address) noexcept;

/** The same rule for a dotted IPv4 text; false for any other text. */
bool isUsableBridgeAddress (const juce::String& dottedText);

} // namespace korvalin
