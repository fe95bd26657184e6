#include "ui/update/UpdateService.h"
#include "ui/update/VersionOrder.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct VersionCase
{
    const char* candidate;
    bool later;
};

std::ostream& operator<< (std::ostream& out, const VersionCase& c) { return out << '"' << c.candidate << '"'; }

class VersionAgainstThisProgram : public ::testing::TestWithParam<VersionCase> {};

TEST_P (VersionAgainstThisProgram, IsLaterOnlyInCodePointOrder)
{
    EXPECT_EQ (isLaterVersion (juce::String::fromUTF8 (GetParam().candidate), UpdateService::programVersion), GetParam().later);
}

INSTANTIATE_TEST_SUITE_P (Table, VersionAgainstThisProgram, ::testing::Values (
    VersionCase { "0.1.10", true },      // goes on where "0.1.1" ends
    VersionCase { "0.1.1a", true },
    VersionCase { "0.10.0", true },      // '1' after '.' : not numeric
    VersionCase { "0.2.0", true },
    VersionCase { "1.0", true },
    VersionCase { "0.1.2", true },
    VersionCase { "0.1.1", false },      // equal
    VersionCase { "0.1.0", false },
    VersionCase { "0.0.9", false },
    VersionCase { "0.1", false },        // ends first
    VersionCase { "", false },
    VersionCase { "0.1.1\xc3\xa9", true },             // a code point past ASCII still goes on
    VersionCase { "0.1.\xe2\x82\xac", true },          // U+20AC after '.' comes after '1'
    VersionCase { "0.1.!", false }));                  // '!' comes before '1'

TEST (VersionOrder, ThisProgramIsVersion011)
{
    EXPECT_STREQ (UpdateService::programVersion, "0.1.1");
}

TEST (VersionOrder, ComparesCodePointsNotUtf8Bytes)
{
    // U+FFFD (bytes EF BF BD) and U+10000 (bytes F0 90 80 80): the byte order and the code point order agree,
    // and a supplementary code point stays one character.
    EXPECT_TRUE (isLaterVersion (juce::String::fromUTF8 ("\xf0\x90\x80\x80"), juce::String::fromUTF8 ("\xef\xbf\xbd")));
    EXPECT_FALSE (isLaterVersion (juce::String::fromUTF8 ("\xef\xbf\xbd"), juce::String::fromUTF8 ("\xf0\x90\x80\x80")));
}

} // namespace
} // namespace korvalin
