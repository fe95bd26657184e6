/*
 * Takes a HueStream packet apart and checks it strictly, so that tests can judge what an encoder
 * produced. The size checks come first because the later steps read at fixed offsets. Header
 * fields and light entries are copied out after every check has passed, so a refused packet
 * carries a reason and no data.
 */
#include "HueStreamDecoder.h"

#include <algorithm>
#include <cstring>

namespace korvalin::test
{

namespace
{
    // The header is 16 bytes of fixed fields followed by the 36-byte configuration id. An entry is
    // one channel byte and three 16-bit values.
    constexpr size_t headerSize = 52;
    constexpr size_t entrySize = 7;
    constexpr size_t configIdOffset = 16;
    constexpr size_t configIdSize = 36;

    // The high byte comes first: 0x03 0xE8 reads as 1000.
    uint16_t readBigEndian (const uint8_t* in) noexcept
    {
        return static_cast<uint16_t> ((in[0] << 8) | in[1]);
    }

    DecodedHueStream refuse (const juce::String& reason)
    {
        DecodedHueStream packet;
        packet.error = reason;
        return packet;
    }
}

DecodedHueStream decodeHueStream (const void* data, size_t size)
{
    if (data == nullptr || size < headerSize)
        return refuse ("shorter than the header");

    const auto* in = static_cast<const uint8_t*> (data);

    // A size of 66 leaves 14 bytes, two entries; a size of 55 leaves 3 and is refused. The
    // subtraction cannot wrap, as the size is at least 52 here.
    if ((size - headerSize) % entrySize != 0)
        return refuse ("body is not whole light entries");

    // Compares the nine letters without a terminator, since the version byte follows directly.
    if (std::memcmp (in, "HueStream", 9) != 0)
        return refuse ("not a HueStream packet");

    if (in[9] != 0x02)
        return refuse ("unsupported major version");

    if (in[12] != 0 || in[13] != 0 || in[15] != 0)
        return refuse ("reserved bytes are not zero");

    if (in[14] > 0x01)
        return refuse ("unknown colour space");

    const auto* id = in + configIdOffset;
    // An id that fills all 36 bytes has no zero; the end then falls after the field and there is
    // no fill to check.
    const auto* idEnd = std::find (id, id + configIdSize, uint8_t { 0 });

    if (std::any_of (idEnd, id + configIdSize, [] (uint8_t b) { return b != 0; }))
        return refuse ("configuration id fill is not zero");

    DecodedHueStream packet;
    packet.majorVersion = in[9];
    packet.minorVersion = in[10];
    packet.sequence = in[11];
    packet.colourSpace = in[14];
    std::copy (id, id + configIdSize, packet.configIdBytes.begin());
    packet.entertainmentConfigId = juce::String::fromUTF8 (reinterpret_cast<const char*> (id),
                                                           static_cast<int> (idEnd - id));

    const auto entries = (size - headerSize) / entrySize;
    packet.lights.reserve (entries);

    for (size_t i = 0; i < entries; ++i)
    {
        const auto* entry = in + headerSize + i * entrySize;
        LightRecord light;
        light.channelId = entry[0];
        light.x = readBigEndian (entry + 1);
        light.y = readBigEndian (entry + 3);
        light.brightness = readBigEndian (entry + 5);
        packet.lights.push_back (light);
    }

    // Set last, so a packet is marked valid once it is completely filled in.
    packet.valid = true;
    return packet;
}

DecodedHueStream decodeHueStream (const juce::MemoryBlock& packet)
{
    return decodeHueStream (packet.getData(), packet.getSize());
}

} // namespace korvalin::test
