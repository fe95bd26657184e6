#pragma once

#include "records/LightFrame.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace korvalin
{

/** Layout of a HueStream version 2 packet in the xy-and-brightness colour space. */
namespace hueStream
{
    constexpr int headerSize = 52;
    constexpr int entrySize = 7;
    constexpr int configIdOffset = 16;
    constexpr int configIdSize = 36;
    constexpr uint8_t majorVersion = 0x02;
    constexpr uint8_t minorVersion = 0x00;
    constexpr uint8_t colourSpaceXyBrightness = 0x01;
}

/** One entertainment stream packet: the header with the sequence number and the configuration id (cut or
    zero-filled to 36 bytes), then one 7-byte entry per light, every number big-endian.
    Encodes the first `count` lights; a count outside 0..64 is limited to that range.
*/
juce::MemoryBlock encodeHueStream (uint8_t sequence, const juce::String& entertainmentConfigId,
                                   const LightRecord (&lights)[maxChannels], int count);

/** The same packet written into `packet`, whose storage is reused while the light count stays the same. */
void encodeHueStream (juce::MemoryBlock& packet, uint8_t sequence, const juce::String& entertainmentConfigId,
                      const LightRecord (&lights)[maxChannels], int count);

} // namespace korvalin
