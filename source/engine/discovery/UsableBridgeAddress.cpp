/*
 * Decides by the first octet alone whether an address can belong to a bridge; the text form checks
 * its syntax, then applies the same rule.
 */
#include "engine/discovery/UsableBridgeAddress.h"

#include "platform/net/HostAddress.h"

namespace korvalin
{

bool isUsableBridgeAddress (const std::array<uint8_t, 4>& address) noexcept
{
    // So 1 to 223 pass, 127 included, while 0, 224 and 255 fail.
    return address[0] != 0 && address[0] < 224;
}

bool isUsableBridgeAddress (const juce::String& dottedText)
{
    // Has to come before the conversion below, where the cast would wrap an octet of 257 to 1 and
    // getIntValue would read a word as 0.
    if (! isDottedIpv4Address (dottedText.toStdString()))
        return false;

    const auto octets = juce::StringArray::fromTokens (dottedText, ".", {});
    return isUsableBridgeAddress ({ static_cast<uint8_t> (octets[0].getIntValue()), static_cast<uint8_t> (octets[1].getIntValue()),
                                    static_cast<uint8_t> (octets[2].getIntValue()), static_cast<uint8_t> (octets[3].getIntValue()) });
}

} // namespace korvalin
