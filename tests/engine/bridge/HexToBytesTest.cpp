/*
 * Runs hexToBytes over a table of texts and compares the decoded block with the expected bytes.
 * Text that cannot be decoded gives an empty block, which is also the result for empty or blank
 * text, so the caller sees no difference between the two.
 */
#include "engine/bridge/DtlsStreamer.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin
{
namespace
{

struct HexCase
{
    const char* text;
    std::vector<uint8_t> expected;
};

// Prints a byte count in place of the text, which keeps tabs, line breaks and non-ASCII bytes out
// of the test listing.
std::ostream& operator<< (std::ostream& out, const HexCase& c) { return out << "text of " << std::strlen (c.text) << " bytes"; }

class HexToBytes : public ::testing::TestWithParam<HexCase> {};

TEST_P (HexToBytes, DecodesPairsOrGivesNothing)
{
    const auto& param = GetParam();
    // Decoding as UTF-8 turns the bytes c3 a9 into one character, so that row has an even length
    // of two and must fail on the character itself.
    const auto bytes = hexToBytes (juce::String::fromUTF8 (param.text));
    const auto* data = static_cast<const uint8_t*> (bytes.getData());

    EXPECT_EQ (std::vector<uint8_t> (data, data + bytes.getSize()), param.expected) << "input \"" << param.text << "\"";
}

INSTANTIATE_TEST_SUITE_P (Table, HexToBytes, ::testing::Values (
    HexCase { " 0a1B ", { 0x0a, 0x1b } },                  // blanks at both ends are ignored, case does not matter
    HexCase { "\t\n00ff7F80\r\n", { 0x00, 0xff, 0x7f, 0x80 } },
    HexCase { "abc", {} },                                 // odd length
    HexCase { "gg", {} },                                  // beyond f
    HexCase { "0a 1b", {} },                               // an inner blank is not a digit
    HexCase { "0x0a", {} },
    HexCase { "", {} },
    HexCase { "   ", {} },
    HexCase { "0\xc3\xa9", {} },                           // a non-ASCII character
    HexCase { "00112233445566778899AABBCCDDEEFF",
              { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff } }));

} // namespace
} // namespace korvalin
