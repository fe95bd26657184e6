/*
 * Checks the failure text of sameBytes against exact lines, with a 59-byte packet as the expected
 * side and variants of it as the actual side. The variants cover equal bytes, a changed byte, an
 * extra byte, a cut and an empty vector; a memory block is then compared with the same packet.
 */
#include "support/SameBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalin::test
{
namespace
{

TEST (SameBytes, NamesTheFirstDifferingByteWithItsNeighboursAndTheSizes)
{
    std::vector<uint8_t> packet (59);

    // Each byte holds its own offset, so the rows can be checked by eye: byte 57 is 0x39.
    for (size_t i = 0; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t> (i);

    auto changed = packet;
    // The message shows 8 bytes either side, as far as the data goes: from 57 - 8 = 49 to the last
    // byte, 58.
    changed[57] = 0xab;
    auto longer = packet;
    // The extra byte sits at offset 59, where the packet has ended, so the expected row is one
    // column shorter.
    longer.push_back (0xc0);
    // All 40 bytes match, so the difference is at offset 40, where this one ends; the window runs
    // from 32 to 48.
    const std::vector<uint8_t> shorter (packet.begin(), packet.begin() + 40);

    // An empty list of lines: the bytes are the same.
    const struct { const char* name; std::vector<uint8_t> actual; std::vector<std::string> lines; } cases[] {
        { "same", packet, {} },
        { "one byte changed", changed, { "c.actual and packet differ first at byte 57 (0x39): 0xab and 0x39\n",
                                         "  bytes 49 to 58:\n",
                                         "    actual   31 32 33 34 35 36 37 38 ab 3a\n",
                                         "    expected 31 32 33 34 35 36 37 38 39 3a" } },
        { "one byte more", longer, { "differ first at byte 59 (0x3b): 0xc0 and its end\n",
                                     "    actual   33 34 35 36 37 38 39 3a c0\n",
                                     "    expected 33 34 35 36 37 38 39 3a\n",
                                     "  sizes: 60 and 59" } },
        { "cut short", shorter, { "differ first at byte 40 (0x28): its end and 0x28\n", "  bytes 32 to 48:\n",
                                  "  sizes: 40 and 59" } },
        { "empty", {}, { "differ first at byte 0 (0x0): its end and 0x00\n", "  bytes 0 to 8:\n",
                         "  sizes: 0 and 59" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = sameBytes ("c.actual", "packet", c.actual, packet);
        // A case without lines has to succeed, and one with lines has to fail.
        EXPECT_EQ (static_cast<bool> (result), c.lines.empty());

        for (const auto& line : c.lines)
            EXPECT_THAT (result.message(), ::testing::HasSubstr (line));

        // The sizes are named only when they differ.
        EXPECT_EQ (std::string (result.message()).find ("sizes") == std::string::npos, c.actual.size() == packet.size());
    }

    // A memory block compares by its bytes, like a vector.
    const juce::MemoryBlock block (packet.data(), packet.size());
    EXPECT_PRED_FORMAT2 (sameBytes, block, packet);
    // Called directly because a mismatch is wanted here, which the macro would report as a test
    // failure.
    EXPECT_FALSE (sameBytes ("block", "changed", block, changed));
}

} // namespace
} // namespace korvalin::test
