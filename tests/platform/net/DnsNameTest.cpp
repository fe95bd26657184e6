/*
 * Checks the translation of DNS names between their dotted text and their wire form, and the query
 * packet built from such names. Expected packets are spelled out byte by byte through one small
 * helper. A text that is no name gives an empty optional, and an empty optional never equals a
 * byte vector, so a plain equality check also proves that encoding worked.
 */
#include "platform/net/DnsName.h"
#include "platform/net/DnsQueryBuilder.h"
#include "support/SameBytes.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
// Takes ints so that character literals and byte values can stand in one list; each is narrowed to
// a byte.
std::vector<uint8_t> wire (std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;

    for (auto b : bytes)
        out.push_back (static_cast<uint8_t> (b));

    return out;
}
} // namespace

TEST (DnsName, EncodesTextFormIntoLabels)
{
    EXPECT_EQ (encodeDnsName ("_hue._tcp.local"), wire ({ 4, '_', 'h', 'u', 'e', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0 }));
    EXPECT_EQ (encodeDnsName ("a.b."), wire ({ 1, 'a', 1, 'b', 0 }));
    EXPECT_EQ (encodeDnsName (""), wire ({ 0 }));
    EXPECT_EQ (encodeDnsName ("."), wire ({ 0 }));
    EXPECT_EQ (encodeDnsName ("Hue 1\\.2.local"), wire ({ 7, 'H', 'u', 'e', ' ', '1', '.', '2', 5, 'l', 'o', 'c', 'a', 'l', 0 }));
    EXPECT_EQ (encodeDnsName ("a\\\\b\\007"), wire ({ 4, 'a', '\\', 'b', 7, 0 }));
}

TEST (DnsName, RefusesTextsThatAreNoNames)
{
    const std::string longLabel (64, 'x');
    std::string longName;

    for (int i = 0; i < 64; ++i)
        longName += "abc.";   // 64 labels of 4 bytes: 257 bytes with the final zero

    // Empty labels, a 64-byte label, a dangling backslash, an escape of two digits and one above
    // 255 are each refused.
    for (const auto& text : { std::string ("a..b"), std::string (".a"), std::string ("a.."), longLabel + ".local",
                              std::string ("a\\"), std::string ("a\\25"), std::string ("a\\256"), longName })
        EXPECT_FALSE (encodeDnsName (text).has_value()) << text;

    EXPECT_TRUE (encodeDnsName (std::string (63, 'x') + ".local").has_value());
    EXPECT_TRUE (encodeDnsName (longName.substr (4)).has_value());   // 253 bytes fit
}

TEST (DnsName, EscapesWhatWouldBreakTheTextForm)
{
    const uint8_t label[] = { 'a', '.', 'b', '\\', ' ', 0, 0x7f, 0xc3, 0xa9 };
    std::string text;
    appendEscapedDnsLabel (text, label, sizeof (label));
    EXPECT_EQ (text, "a\\.b\\\\ \\000\\127\xc3\xa9");

    // The text form goes back to the same bytes.
    const auto encoded = encodeDnsName (text);
    ASSERT_TRUE (encoded.has_value());
    // Dropping the length byte in front and the final zero leaves the nine label bytes.
    EXPECT_EQ (std::vector<uint8_t> (encoded->begin() + 1, encoded->end() - 1), std::vector<uint8_t> (std::begin (label), std::end (label)));
}

TEST (DnsName, ComparesIgnoringAsciiCaseOnly)
{
    EXPECT_TRUE (dnsNamesEqual ("_HUE._tcp.Local", "_hue._tcp.local"));
    EXPECT_TRUE (dnsNamesEqual ("_hue._tcp.local.", "_hue._tcp.local"));
    // Escapes are decimal, so \065 is 'A' and both sides become the same two-letter label.
    EXPECT_TRUE (dnsNamesEqual ("\\065b", "Ab"));
    EXPECT_FALSE (dnsNamesEqual ("a\\.b", "a.b"));
    EXPECT_FALSE (dnsNamesEqual ("\xc3\xa9", "\xc3\x89"));
    // Names that cannot be encoded equal nothing, not even themselves.
    EXPECT_FALSE (dnsNamesEqual ("a..b", "a..b"));
}

TEST (DnsQueryBuilder, WritesHeaderAndQuestions)
{
    // The class 0x8001 must come out whole, high byte first, as 0x80, 1.
    const auto query = makeDnsQuery (0x1234, { { "_hue._tcp.local", DnsType::ptr, 1 }, { "x.local", DnsType::a, 0x8001 } });
    ASSERT_TRUE (query.has_value());

    auto expected = wire ({ 0x12, 0x34, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0,
                            4, '_', 'h', 'u', 'e', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a', 'l', 0, 0, 12, 0, 1,
                            1, 'x', 5, 'l', 'o', 'c', 'a', 'l', 0, 0, 1, 0x80, 1 });
    EXPECT_PRED_FORMAT2 (test::sameBytes, *query, expected);
    EXPECT_FALSE (makeDnsQuery (0, { { "a..b", DnsType::a, 1 } }).has_value());
}
