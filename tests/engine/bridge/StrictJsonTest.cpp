/*
 * Checks the gate that JSON text passes before it is parsed. isStrictJson answers yes or no for a
 * table of texts and for deep nesting, and parseStrictJson hands out a value only for accepted
 * text. Besides broken grammar, some well-formed numbers are refused because reading them would
 * overflow.
 */
#include "engine/bridge/StrictJson.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct JsonCase
{
    const char* text;
    bool accepted;
};

std::ostream& operator<< (std::ostream& out, const JsonCase& c) { return out << c.text; }

class StrictJsonText : public ::testing::TestWithParam<JsonCase> {};

TEST_P (StrictJsonText, IsAcceptedOnlyWhenWellFormedAndReadableWithoutHarm)
{
    EXPECT_EQ (isStrictJson (juce::String::fromUTF8 (GetParam().text)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (Table, StrictJsonText, ::testing::Values (
    JsonCase { R"([{"success":{"username":"u","clientkey":"00112233445566778899AABB"}}])", true },
    JsonCase { R"( {"data":[{"id":"a","channels":[{"channel_id":0}],"x":-1.5e-3,"y":true,"z":null}]} )", true },
    JsonCase { R"("caf\u00e9 \"quoted\" \\ \/ \n")", true },
    JsonCase { "123456789012345678", true },           // 18 digits: the reader's limit
    JsonCase { "1234567890123456789", false },         // 19 would overflow it
    JsonCase { "-0.12345678901234567890123", true },   // fraction digits are read as a double
    JsonCase { "1e2229", true },
    JsonCase { "0e22299999", false },                  // the exponent would overflow
    JsonCase { R"(-"12345678901234567890")", false },
    JsonCase { "[1,]", false }, JsonCase { "{\"a\":1,}", false }, JsonCase { "{\"a\" 1}", false },
    JsonCase { "{a:1}", false }, JsonCase { "[01]", false }, JsonCase { "[.5]", false }, JsonCase { "[1.]", false },
    JsonCase { "[1e]", false }, JsonCase { "tru", false }, JsonCase { "\"open", false }, JsonCase { "\"bad \\x\"", false },
    JsonCase { "\"\\u12G4\"", false }, JsonCase { "\"tab\there\"", false }, JsonCase { "[] []", false },
    JsonCase { "", false }, JsonCase { "   ", false }));

TEST (StrictJson, NestingIsLimited)
{
    // Builds empty arrays inside one another: depth 2 gives [[]]. The brackets balance, so only
    // the depth can cause a refusal.
    const auto nested = [] (int depth) { return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth); };

    EXPECT_TRUE (isStrictJson (nested (64)));
    EXPECT_FALSE (isStrictJson (nested (65)));
    EXPECT_FALSE (isStrictJson (nested (100000)));  // refused without recursing that deep
}

TEST (StrictJson, ParsesWhatItAccepts)
{
    juce::var result;
    ASSERT_TRUE (parseStrictJson (R"({"a":[1,2.5,"x"]})", result));
    EXPECT_EQ (result["a"].size(), 3);

    // Cleared first, so that the array from the accepted text cannot linger. After the refusal the
    // value must still be void.
    result = juce::var();
    EXPECT_FALSE (parseStrictJson ("[1,]", result));
    EXPECT_TRUE (result.isVoid());
}

} // namespace
} // namespace korvalin
