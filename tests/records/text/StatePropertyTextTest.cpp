/*
 * Checks the text forms in which band layouts, channel maps and palettes are kept as state
 * properties. The basic readers for integers, floats, hex digits and separated pieces come first,
 * then each record's writer and parser, which show the same lenient rules. Bad text does not fail:
 * counts and channel entries are forced into range, and missing parts get defaults or zeros.
 */
#include "records/text/BandConfigText.h"
#include "records/text/ChannelMapText.h"
#include "records/text/PaletteText.h"
#include "records/text/TextReading.h"
#include "support/DefaultLayoutText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace korvalin
{
namespace
{

TEST (TextReading, IntegerReading)
{
    struct Case { const char* text; int expected; };
    // Blanks before the number are skipped and reading stops at the first character that does not
    // fit, so "0x1f" gives 0. A sign counts only directly before a digit. Values beyond the int
    // range stop at its ends and do not wrap.
    const Case cases[] {
        { "12abc", 12 }, { "abc", 0 }, { "", 0 }, { "  -7", -7 }, { "+5", 5 }, { "-", 0 }, { "- 3", 0 },
        { "\t 42 13", 42 }, { "0x1f", 0 }, { "99999999999", std::numeric_limits<int>::max() },
        { "-99999999999", std::numeric_limits<int>::min() }, { "-2147483648", std::numeric_limits<int>::min() },
        { "2147483647", std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readLeadingInteger (c.text), c.expected) << '"' << c.text << '"';
}

TEST (TextReading, FloatReading)
{
    struct Case { const char* text; float expected; };
    // Too large gives infinity with the sign kept, too small gives 0, and a zero mantissa stays 0
    // under any exponent. An exponent without digits is ignored, so "1e+" is 1. The words inf and
    // nan are not numbers here and give 0.
    const Case cases[] {
        { "20", 20.0f }, { " 1234.5678Hz", 1234.5678f }, { "1e3", 1000.0f }, { "-2.5e-1x", -0.25f },
        { "abc", 0.0f }, { "", 0.0f }, { ".5", 0.5f }, { "1e39", std::numeric_limits<float>::infinity() },
        { "-1e39", -std::numeric_limits<float>::infinity() }, { "1e999999999999999999999", std::numeric_limits<float>::infinity() },
        { "607777777e777777777777", std::numeric_limits<float>::infinity() }, { "1e-99999999999", 0.0f },
        { "0.000e999999999999", 0.0f }, { "1e-50", 0.0f }, { "inf", 0.0f }, { "nan", 0.0f }, { "-infinity", 0.0f },
        { "5.", 5.0f }, { ".", 0.0f }, { "-.5", -0.5f }, { "1e", 1.0f }, { "1e+", 1.0f }, { "2E2x", 200.0f },
        { "+3", 3.0f }, { " \n7", 7.0f }, { "0x1f", 0.0f }, { "1.5.5", 1.5f }, { "12,5", 12.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readLeadingFloat (c.text), c.expected) << '"' << c.text << '"';
}

TEST (TextReading, HexReading)
{
    struct Case { const char* text; uint32_t expected; };
    // Characters that are not hex digits are skipped, not treated as an end: "1 2-3" gives 0x123
    // and "0x10" gives the digits 0, 1, 0. With more than eight digits the last eight remain.
    const Case cases[] {
        { "#FF8800", 0xff8800u }, { "zz00ff", 0x0000ffu }, { "", 0u }, { "0x10", 0x010u }, { "aBc", 0xabcu },
        { "1 2-3", 0x123u }, { "123456789", 0x23456789u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readHexDigits (c.text), c.expected) << '"' << c.text << '"';
}

TEST (TextReading, SplittingKeepsEmptyPieces)
{
    struct Case { const char* text; std::vector<const char*> pieces; };
    // Text with n separators gives n + 1 pieces, so "," gives two empty ones. Empty text is the
    // exception and gives no piece at all.
    const Case cases[] {
        { "a,,b", { "a", "", "b" } }, { "a,", { "a", "" } }, { "", {} }, { ",", { "", "" } }, { "abc", { "abc" } },
    };

    for (const auto& c : cases)
    {
        const auto pieces = splitAtEvery (c.text, ',');
        // Must stop the test on a mismatch, because the loop below indexes the expected pieces by
        // the actual count.
        ASSERT_EQ (pieces.size(), static_cast<int> (c.pieces.size())) << '"' << c.text << '"';

        for (int i = 0; i < pieces.size(); ++i)
            EXPECT_EQ (pieces[i], juce::String (c.pieces[static_cast<size_t> (i)])) << '"' << c.text << '"';
    }
}

TEST (TextReading, MalformedUtf8IsReadByteByByte)
{
    // The bytes e0 a0 open a three-byte character that the comma interrupts, and f4 opens a
    // four-byte one at the very end. Neither may swallow the comma or read past the text.
    const char bytes[] = "3:5\xff\xff\xe0\xa0,-8,39\xf4";
    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (sizeof (bytes) - 1));

    const auto map = parseChannelMap (text);
    EXPECT_EQ (map.count, 3);
    // The bad bytes after the 5 end the number; -8 is then raised to -1 and 39 lowered to 11.
    EXPECT_EQ (map.band[0], 5);
    EXPECT_EQ (map.band[1], -1);
    EXPECT_EQ (map.band[2], 11);

    EXPECT_EQ (parsePalette (text).rgb[0], 0x000005u);
    EXPECT_EQ (splitAtEvery (text, ',').size(), 3);
    // Each of the two bad bytes turns into its own replacement character U+FFFD, which takes three
    // bytes.
    EXPECT_EQ (parseBandConfig (juce::String::fromUTF8 ("1;1,2,\xc0\xa0", 9)).bands[0].name, std::string ("\xef\xbf\xbd\xef\xbf\xbd"));
}

//==============================================================================
void expectBand (const BandConfig& config, int index, float lo, float hi, const char* name)
{
    SCOPED_TRACE ("band " + std::to_string (index));
    EXPECT_EQ (config.bands[index].loHz, lo);
    EXPECT_EQ (config.bands[index].hiHz, hi);
    EXPECT_STREQ (config.bands[index].name, name);
}

TEST (BandConfigText, DefaultLayoutText)
{
    // Seven edges describe six bands, since each band ends where the next one starts.
    EXPECT_EQ (bandConfigToString (makeDefaultBandConfig()),
               test::getDefaultNamedLayoutText ({ "20", "60", "250", "500", "2000", "6000", "20000" }));
}

TEST (BandConfigText, EdgesInGeneralNotationWithSixDigits)
{
    BandConfig config;
    config.count = 3;
    config.bands[0] = { 1234.5678f, 20000.0f, {} };
    config.bands[1] = { 1234567.0f, 0.5f, {} };
    config.bands[2] = { 0.000012345f, 100.25f, {} };
    setBandName (config.bands[2], "Über");

    // 1234.5678 is rounded to six digits as 1234.57. 1234567 needs seven digits before the point,
    // so it switches to exponent form, while 20000 stays plain. An empty name still leaves its
    // comma.
    EXPECT_EQ (bandConfigToString (config), juce::String::fromUTF8 ("3;1234.57,20000,;1.23457e+06,0.5,;1.2345e-05,100.25,Über"));
}

TEST (BandConfigText, ParserEdgeCases)
{
    const auto defaults = makeDefaultBandConfig();

    {
        SCOPED_TRACE ("empty text");
        const auto config = parseBandConfig ({});
        EXPECT_EQ (config.count, 6);
        // Compares every byte, so the unused bands and the space behind each name's end must match
        // as well.
        EXPECT_EQ (std::memcmp (&config, &defaults, sizeof (config)), 0);
    }
    {
        SCOPED_TRACE ("count 0");
        const auto config = parseBandConfig ("0");
        // A count below 1 is raised to 1, and a band without a piece of its own keeps its default.
        EXPECT_EQ (config.count, 1);
        expectBand (config, 0, 20.0f, 60.0f, getDefaultBandName (0));
    }
    {
        SCOPED_TRACE ("count 20");
        const auto config = parseBandConfig ("20");
        // A count above 12 is lowered to 12. Only the first six bands have defaults, so the rest
        // are zero with empty names.
        EXPECT_EQ (config.count, 12);
        expectBand (config, 5, 6000.0f, 20000.0f, getDefaultBandName (5));

        for (int i = 6; i < 12; ++i)
            expectBand (config, i, 0.0f, 0.0f, "");
    }
    {
        SCOPED_TRACE ("2;30,90;x");
        const auto config = parseBandConfig ("2;30,90;x");
        EXPECT_EQ (config.count, 2);
        expectBand (config, 0, 30.0f, 90.0f, "");
        // The piece "x" leaves the default edges alone but still clears the name. Compare the last
        // case, where a band that is not read keeps its default name.
        expectBand (config, 1, 60.0f, 250.0f, "");
    }
    {
        SCOPED_TRACE ("long name");
        const auto config = parseBandConfig ("1;10,20,ThisNameIsTooLong");
        expectBand (config, 0, 10.0f, 20.0f, "ThisNameIsTooLo");
    }
    {
        SCOPED_TRACE ("name cut between whole characters");
        // 14 ASCII bytes, then a two-byte character that would end at byte 16.
        const auto config = parseBandConfig (juce::String::fromUTF8 ("1;1,2,abcdefghijklmn\xc3\xa9z"));
        expectBand (config, 0, 1.0f, 2.0f, "abcdefghijklmn");
    }
    {
        SCOPED_TRACE ("reversed edges, extra fields, negative count, pieces beyond the count");
        const auto config = parseBandConfig ("-3;900,100,Top,extra;1,2,Ignored");
        EXPECT_EQ (config.count, 1);
        // Edges are taken as written: a low edge above the high one is neither swapped nor
        // refused.
        expectBand (config, 0, 900.0f, 100.0f, "Top");
        // With the count raised from -3 to 1, the second piece is never applied, so band 1 keeps
        // its default edges and name.
        expectBand (config, 1, 60.0f, 250.0f, getDefaultBandName (1));
    }
}

TEST (BandConfigText, RoundTripKeepsSixSignificantDigitsAndFifteenBytes)
{
    BandConfig config;
    config.count = 7;

    for (int i = 0; i < 7; ++i)
    {
        // The added fraction gives more digits than the text keeps: 10.123456 is written as
        // 10.1235, so this edge comes back only nearly equal. The high edges are whole numbers and
        // come back exactly.
        config.bands[i].loHz = 10.0f * static_cast<float> (i + 1) + 0.123456f;
        config.bands[i].hiHz = 20.0f * static_cast<float> (i + 1);
        // Longer than a name can hold, so setBandName already cuts it: "Band number 0 of seven"
        // becomes "Band number 0 o". The round trip must then leave those 15 bytes alone.
        setBandName (config.bands[i], ("Band number " + std::to_string (i) + " of seven").c_str());
    }

    const auto parsed = parseBandConfig (bandConfigToString (config));
    EXPECT_EQ (parsed.count, 7);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR (parsed.bands[i].loHz, config.bands[i].loHz, 1.0e-3f);
        EXPECT_EQ (parsed.bands[i].hiHz, config.bands[i].hiHz);
        EXPECT_STREQ (parsed.bands[i].name, config.bands[i].name);
        EXPECT_EQ (std::strlen (parsed.bands[i].name), 15u);
    }
}

//==============================================================================
TEST (ChannelMapText, Text)
{
    ChannelMap map;
    // An empty map still writes its count and colon, so its text differs from the empty string.
    EXPECT_EQ (channelMapToString (map), "0:");

    map.count = 3;
    map.band[0] = 0;
    map.band[1] = 1;
    map.band[2] = -1;
    EXPECT_EQ (channelMapToString (map), "3:0,1,-1");
}

TEST (ChannelMapText, ParserEdgeCases)
{
    struct Case { const char* text; int count; std::vector<int> first; };
    // The count is held to 0 to 64 and the entries to -1 to 11, so -7 becomes -1 and 40 becomes
    // 11. Missing or unreadable entries are 0, and entries beyond the count are dropped.
    const Case cases[] {
        { "3:5,-7,40", 3, { 5, -1, 11 } },
        { "3:1", 3, { 1, 0, 0 } },
        { "99:", 64, std::vector<int> (64, 0) },
        { "abc", 0, {} },
        { "", 0, {} },
        { "2:1,2,3,4", 2, { 1, 2, 0 } },
        { "-4:1,2", 0, { 0, 0 } },
        { "2:x,,", 2, { 0, 0 } },
        { " 2 junk: 3, 4", 2, { 3, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto map = parseChannelMap (c.text);
        EXPECT_EQ (map.count, c.count);

        // Some lists are longer than the count, as for "-4:1,2", to check that slots beyond it
        // stay 0.
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ (map.band[i], c.first[i]) << "entry " << i;
    }
}

//==============================================================================
TEST (PaletteText, Text)
{
    Palette palette;
    EXPECT_EQ (paletteToString (palette), "0:");

    palette.count = 3;
    palette.rgb[0] = 0xff0000u;
    palette.rgb[1] = 0x00ff80u;
    palette.rgb[2] = 0xab000001u;  // only the low 24 bits are a colour
    // Each colour is written as six lowercase digits with leading zeros, so 0xab000001 becomes
    // 000001.
    EXPECT_EQ (paletteToString (palette), "3:ff0000,00ff80,000001");
}

TEST (PaletteText, ParserEdgeCases)
{
    struct Case { const char* text; int count; std::vector<uint32_t> entries; };
    // The count is held to at most 12, and missing colours are 0. Only the low 24 bits of an entry
    // are kept, so 1234567 gives 0x234567.
    const Case cases[] {
        { "2:#FF0000,zz00ff", 2, { 0xff0000u, 0x0000ffu } },
        { "20:1,2", 12, { 1u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u } },
        { "3:1234567", 3, { 0x234567u, 0u, 0u } },
        { "ff0000", 0, {} },
        { "1:", 1, { 0u } },
        { "2:ff0000,00ff80", 2, { 0xff0000u, 0x00ff80u } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto palette = parsePalette (c.text);
        EXPECT_EQ (palette.count, c.count);

        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ (palette.rgb[i], c.entries[i]) << "entry " << i;
    }
}

} // namespace
} // namespace korvalin
