/*
 * Checks the decoder against packets made by the real encoder. The tests read a good packet back
 * field by field, damage one place at a time and expect a refusal, then feed in randomly damaged
 * packets. They share validPacket(), whose fixed values the expectations repeat.
 */
#include "engine/bridge/HueStreamEncoder.h"
#include "support/HueStreamDecoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvalin::test
{
namespace
{

// Encodes a packet with sequence 9, id "abc" and the given number of lights, up to maxChannels.
// All records are filled, and channel ids equal their index, so a mixed-up order would show.
std::vector<uint8_t> validPacket (int lights)
{
    LightRecord records[maxChannels] {};
    for (int i = 0; i < maxChannels; ++i)
        records[i] = { static_cast<uint8_t> (i), 1000, 2000, 3000 };

    const auto block = encodeHueStream (9, "abc", records, lights);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

TEST (HueStreamDecoder, ReadsEveryField)
{
    const auto packet = validPacket (2);
    const auto decoded = decodeHueStream (packet.data(), packet.size());

    ASSERT_TRUE (decoded.valid) << decoded.error;
    EXPECT_TRUE (decoded.error.isEmpty());
    EXPECT_EQ (decoded.sequence, 9);
    EXPECT_EQ (decoded.entertainmentConfigId, "abc");
    // The id occupies the first three bytes of its field, so the fourth is the first fill byte.
    EXPECT_EQ (decoded.configIdBytes[2], 'c');
    EXPECT_EQ (decoded.configIdBytes[3], 0);
    ASSERT_EQ (decoded.lights.size(), 2u);
    EXPECT_EQ (decoded.lights[1].channelId, 1);
    EXPECT_EQ (decoded.lights[1].x, 1000);
    EXPECT_EQ (decoded.lights[1].y, 2000);
    EXPECT_EQ (decoded.lights[1].brightness, 3000);
}

// The smallest packet the decoder accepts: 52 bytes with an empty body.
TEST (HueStreamDecoder, HeaderAloneHasNoLights)
{
    const auto packet = validPacket (0);
    const auto decoded = decodeHueStream (packet.data(), packet.size());
    ASSERT_TRUE (decoded.valid);
    EXPECT_TRUE (decoded.lights.empty());
}

TEST (HueStreamDecoder, RgbColourSpaceIsAccepted)
{
    auto packet = validPacket (1);
    // Byte 14 holds the colour space, and 0 and 1 are the values the decoder takes.
    packet[14] = 0x00;
    const auto decoded = decodeHueStream (packet.data(), packet.size());
    ASSERT_TRUE (decoded.valid);
    EXPECT_EQ (decoded.colourSpace, 0);
}

TEST (HueStreamDecoder, RefusesMalformedPackets)
{
    // The offsets refer to a packet with two lights, 52 + 14 = 66 bytes. Removing 3 bytes leaves a
    // body of 11 and adding one makes 15, neither a multiple of 7. The id starts at byte 16, so
    // its text ends before byte 19, and bytes 40 and 51 belong to the fill.
    const struct { const char* what; std::function<void (std::vector<uint8_t>&)> spoil; } cases[] {
        { "header cut short", [] (auto& p) { p.resize (51); } },
        { "empty", [] (auto& p) { p.clear(); } },
        { "half a light entry", [] (auto& p) { p.resize (p.size() - 3); } },
        { "one byte too many", [] (auto& p) { p.push_back (0); } },
        { "another protocol name", [] (auto& p) { p[0] = 'h'; } },
        { "last letter of the name", [] (auto& p) { p[8] = 'n'; } },
        { "major version 1", [] (auto& p) { p[9] = 0x01; } },
        { "major version 3", [] (auto& p) { p[9] = 0x03; } },
        { "reserved byte 12", [] (auto& p) { p[12] = 1; } },
        { "reserved byte 13", [] (auto& p) { p[13] = 0x80; } },
        { "reserved byte 15", [] (auto& p) { p[15] = 1; } },
        { "colour space 2", [] (auto& p) { p[14] = 0x02; } },
        { "text after the id's end", [] (auto& p) { p[40] = 'x'; } },
        { "last fill byte", [] (auto& p) { p[51] = 'x'; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh packet for each case, so that one kind of damage cannot hide another.
        auto packet = validPacket (2);
        c.spoil (packet);
        const auto decoded = decodeHueStream (packet.data(), packet.size());
        EXPECT_FALSE (decoded.valid);
        EXPECT_FALSE (decoded.error.isEmpty());
        EXPECT_TRUE (decoded.lights.empty());
    }

    // 59 is 52 + 7, an acceptable size, so it is the null pointer that causes the refusal.
    EXPECT_FALSE (decodeHueStream (nullptr, 59).valid);
}

TEST (HueStreamDecoder, SurvivesDamagedPackets)
{
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    juce::Random random (6);
    const auto original = validPacket (20);

    for (int round = 0; round < 3000; ++round)
    {
        auto packet = original;
        // With 20 lights the original has 192 bytes, and the new size is 0 to 199: cut short,
        // unchanged or up to 7 zero bytes longer. At 199 the extra bytes form a whole entry, so
        // the packet may still be valid, with 21 lights.
        packet.resize (static_cast<size_t> (random.nextInt (static_cast<int> (original.size()) + 8)));

        // Overwrites up to three bytes at random places. The check for an empty packet matters
        // because there is no index to draw from it.
        for (int flips = random.nextInt (4); --flips >= 0 && ! packet.empty();)
            packet[static_cast<size_t> (random.nextInt (static_cast<int> (packet.size())))] = static_cast<uint8_t> (random.nextInt (256));

        // A copy sized exactly to the packet, so a read past its end is caught by the address sanitizer.
        const std::vector<uint8_t> exact (packet);
        const auto decoded = decodeHueStream (exact.data(), exact.size());

        // Damage may miss whatever the decoder checks, so both outcomes are allowed. An accepted
        // packet must still account for all its bytes.
        if (decoded.valid)
        {
            EXPECT_EQ (decoded.lights.size() * 7 + 52, packet.size());
        }
    }
}

} // namespace
} // namespace korvalin::test
