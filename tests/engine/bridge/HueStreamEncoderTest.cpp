/*
 * Pins down the packet layout of encodeHueStream: a 16-byte header, a 36-byte configuration id and
 * 7 bytes for each light. One test compares a whole packet with literal bytes, others probe the id
 * field and the packet size at their limits. The last sends random frames through the test decoder
 * and compares the fields. The literal packet matters because a round trip alone would miss a
 * mistake made alike in encoder and decoder.
 */
#include "engine/bridge/HueStreamEncoder.h"
#include "support/HueStreamDecoder.h"
#include "support/SameBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin
{
namespace
{

// Copies the block into a vector, so that tests can index single bytes and compare ranges by
// value.
std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

// Multi-byte values go out high byte first: x 20495 is 0x500f and gives 50 0f, y 21561 is 0x5439
// and gives 54 39. The sequence number 7 sits at byte 11, and the total is 16 + 36 + 7 = 59 bytes.
TEST (HueStreamEncoder, OneWhiteLightByteForByte)
{
    LightRecord lights[maxChannels] {};
    lights[0] = { 3, 20495, 21561, 65535 };
    const juce::String id ("1a8d99cc-967b-44f2-9202-43f976c0fa6b");

    const std::vector<uint8_t> expected {
        'H', 'u', 'e', 'S', 't', 'r', 'e', 'a', 'm', 0x02, 0x00, 0x07, 0x00, 0x00, 0x01, 0x00,
        '1', 'a', '8', 'd', '9', '9', 'c', 'c', '-', '9', '6', '7', 'b', '-', '4', '4', 'f', '2', '-',
        '9', '2', '0', '2', '-', '4', '3', 'f', '9', '7', '6', 'c', '0', 'f', 'a', '6', 'b',
        0x03, 0x50, 0x0f, 0x54, 0x39, 0xff, 0xff,
    };

    EXPECT_PRED_FORMAT2 (test::sameBytes, encodeHueStream (7, id, lights, 1), expected);
}

TEST (HueStreamEncoder, ConfigurationIdCutOrFilledTo36Bytes)
{
    LightRecord lights[maxChannels] {};
    const juce::String forty ("0123456789abcdefghijklmnopqrstuvwxyzABCD");

    // Lengths on both sides of 36 are covered: shorter ids are padded with zero bytes, and the
    // 40-character id loses its last four.
    for (const int length : { 36, 10, 40, 0, 1, 35 })
    {
        SCOPED_TRACE (length);
        const auto id = forty.substring (0, length);
        const auto packet = bytesOf (encodeHueStream (0, id, lights, 1));
        // Has to be an ASSERT, since the checks below index up to byte 52.
        ASSERT_EQ (packet.size(), 59u);

        for (int i = 0; i < 36; ++i)
        {
            const auto expected = i < length ? static_cast<uint8_t> (forty[i]) : uint8_t { 0 };
            EXPECT_EQ (packet[static_cast<size_t> (16 + i)], expected) << "byte " << 16 + i;
        }

        // The zeroed light has channel id 0. With the 40-character id, a 37th id byte would show
        // up here as 'A'.
        EXPECT_EQ (packet[52], 0);  // the light entry follows at once
    }
}

TEST (HueStreamEncoder, IdIsCutAfterItsBytesNotItsCharacters)
{
    LightRecord lights[maxChannels] {};
    // 35 ASCII letters and a two-byte character: the packet keeps only the character's first byte.
    const auto id = juce::String::repeatedString ("a", 35) + juce::String::fromUTF8 ("\xc3\xa9");
    // A light count of 0 ends the packet right after the id, at byte 52, so the range from byte 48
    // holds just the last four id bytes.
    const auto packet = bytesOf (encodeHueStream (0, id, lights, 0));
    const std::vector<uint8_t> idEnd (packet.begin() + 48, packet.end());
    EXPECT_EQ (idEnd, (std::vector<uint8_t> { 'a', 'a', 'a', 0xc3 }));
}

TEST (HueStreamEncoder, SizeFollowsTheLightCount)
{
    LightRecord lights[maxChannels] {};
    // The size is 52 + 7 * count, for example 52 + 7 * 20 = 192. Counts outside 0 to 64 are
    // clamped: 65 gives the size for 64, and -3 the size for none.
    const struct { int count; size_t size; } cases[] {
        { 1, 59 }, { 20, 192 }, { 64, 500 }, { 0, 52 }, { 65, 500 }, { -3, 52 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (encodeHueStream (0, "id", lights, c.count).getSize(), c.size) << c.count;
}

TEST (HueStreamEncoder, RandomFramesRoundTripThroughTheDecoder)
{
    // The fixed seed makes every run use the same frames, so a failing round can be repeated.
    juce::Random random (20261217);
    const juce::String idCharacters ("0123456789abcdef-");

    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE (round);
        LightRecord lights[maxChannels] {};
        // The end of the range is exclusive, so counts run from 1 to 64.
        const auto count = random.nextInt ({ 1, 65 });

        // Fills the whole array, also past count, so the entries beyond it hold values that must
        // not reach the packet.
        for (auto& light : lights)
            light = { static_cast<uint8_t> (random.nextInt (256)), static_cast<uint16_t> (random.nextInt (65536)),
                      static_cast<uint16_t> (random.nextInt (65536)), static_cast<uint16_t> (random.nextInt (65536)) };

        juce::String id;
        // Ids get 0 to 40 characters, so some are longer than the 36 that fit. That is why the
        // decoded id is compared with a cut copy.
        for (int i = random.nextInt (41); --i >= 0;)
            id << juce::String::charToString (idCharacters[random.nextInt (idCharacters.length())]);

        const auto sequence = static_cast<uint8_t> (random.nextInt (256));
        const auto decoded = test::decodeHueStream (encodeHueStream (sequence, id, lights, count));

        ASSERT_TRUE (decoded.valid) << decoded.error;
        EXPECT_EQ (decoded.majorVersion, 2);
        EXPECT_EQ (decoded.minorVersion, 0);
        EXPECT_EQ (decoded.colourSpace, 1);
        EXPECT_EQ (decoded.sequence, sequence);
        EXPECT_EQ (decoded.entertainmentConfigId, id.substring (0, 36));
        ASSERT_EQ (decoded.lights.size(), static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
        {
            const auto& got = decoded.lights[static_cast<size_t> (i)];
            EXPECT_EQ (got.channelId, lights[i].channelId);
            EXPECT_EQ (got.x, lights[i].x);
            EXPECT_EQ (got.y, lights[i].y);
            EXPECT_EQ (got.brightness, lights[i].brightness);
        }
    }
}

} // namespace
} // namespace korvalin
