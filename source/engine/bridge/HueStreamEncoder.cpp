/*
 * Builds the binary packet that carries one set of light values to a bridge. The main function
 * sizes the caller's block, fills a fixed header and appends the light entries through a moving
 * write pointer; the other overload does the same into a new block.
 */
#include "engine/bridge/HueStreamEncoder.h"

#include <algorithm>
#include <cstring>

namespace korvalin
{

namespace
{
    // Returns the position after the value, so calls can be chained: 0x1234 is written as 0x12,
    // 0x34.
    uint8_t* putBigEndian (uint8_t* out, uint16_t value) noexcept
    {
        out[0] = static_cast<uint8_t> (value >> 8);
        out[1] = static_cast<uint8_t> (value);
        return out + 2;
    }
}

void encodeHueStream (juce::MemoryBlock& packet, uint8_t sequence, const juce::String& entertainmentConfigId,
                      const LightRecord (&lights)[maxChannels], int count)
{
    using namespace hueStream;

    // The limit also keeps the loop inside the `lights` array.
    const auto lightCount = std::clamp (count, 0, maxChannels);
    // Ten lights give 52 + 7 * 10 = 122 bytes.
    packet.setSize (static_cast<size_t> (headerSize + entrySize * lightCount));
    auto* out = static_cast<uint8_t*> (packet.getData());

    // The reserved bytes and the configuration id's fill stay zero; the entries are all written below.
    std::memset (out, 0, static_cast<size_t> (headerSize));

    // Nine letters without the terminating zero; the version follows directly at byte 9.
    std::memcpy (out, "HueStream", 9);
    out[9] = majorVersion;
    out[10] = minorVersion;
    out[11] = sequence;
    out[14] = colourSpaceXyBrightness;

    const auto* id = entertainmentConfigId.toRawUTF8();
    std::memcpy (out + configIdOffset, id, std::min (std::strlen (id), static_cast<size_t> (configIdSize)));

    out += headerSize;

    for (int i = 0; i < lightCount; ++i)
    {
        const auto& light = lights[i];
        *out++ = light.channelId;
        out = putBigEndian (out, light.x);
        out = putBigEndian (out, light.y);
        out = putBigEndian (out, light.brightness);
    }
}

juce::MemoryBlock encodeHueStream (uint8_t sequence, const juce::String& entertainmentConfigId,
                                   const LightRecord (&lights)[maxChannels], int count)
{
    juce::MemoryBlock packet;
    encodeHueStream (packet, sequence, entertainmentConfigId, lights, count);
    return packet;
}

} // namespace korvalin
