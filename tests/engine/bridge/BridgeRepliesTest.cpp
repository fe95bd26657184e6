/*
 * Feeds literal texts to the functions that read a bridge's replies and build its requests, and
 * compares what comes back with fixed values. Pairing replies, area lists and request headers are
 * checked from tables: a row is a struct holding an input and its expected result, and a TEST_P
 * body runs once per row. Nesting depth, long channel lists, request bodies, a blank address and
 * the decoding of raw response bytes have tests of their own. The tests share no state, so they
 * can run in any order.
 */
#include "engine/bridge/BridgeRequests.h"
#include "engine/bridge/HttpsClient.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

//==================================================================================================
struct PairReplyCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* reply;
    // The parser's return value, apart from ok: a refusal by the bridge is recognised (true) but
    // not ok (false), while a reply that makes no sense is neither.
    bool recognised;
    bool ok;
    const char* username;
    const char* clientKey;
    // "untouched" here means that the parser must not write the field at all.
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the struct's namespace; without it a failure would show the struct's raw bytes.
std::ostream& operator<< (std::ostream& out, const PairReplyCase& c) { return out << c.name; }

class PairReply : public ::testing::TestWithParam<PairReplyCase> {};

TEST_P (PairReply, IsReadFromTheFirstElementOnly)
{
    const auto& c = GetParam();
    PairResult result;
    // Filled in beforehand so that a row can tell an error left alone from one that was cleared:
    // both would otherwise read as empty.
    result.error = "untouched";

    EXPECT_EQ (parsePairReply (juce::String::fromUTF8 (c.reply), result), c.recognised);
    EXPECT_EQ (result.ok, c.ok);
    // Expected texts go through the plain const char* constructor, which JUCE means for ASCII
    // only; a row expecting accents would need fromUTF8 here, as the reply has.
    EXPECT_EQ (result.username, juce::String (c.username));
    EXPECT_EQ (result.clientKey, juce::String (c.clientKey));
    EXPECT_EQ (result.error, juce::String (c.error));
}

// The first element alone decides, so an error followed by a success is a refusal with the text
// "first". A refusal without a description falls back to "link button not pressed". Digits are
// judged by where they stand: 23 of them in quotes are kept as text, but 22 unquoted make the
// whole reply unrecognised. In the last row, taking the escaped quote for the string's end would
// make the 20 digits after it look like such a number.
INSTANTIATE_TEST_SUITE_P (Table, PairReply, ::testing::Values (
    PairReplyCase { "Granted", R"([{"success":{"username":"app-key","clientkey":"0A1B"}}])", true, true, "app-key", "0A1B", "untouched" },
    PairReplyCase { "GrantedWithoutClientKey", R"([{"success":{"username":"app-key"}}])", true, true, "app-key", "", "untouched" },
    PairReplyCase { "GrantedEmpty", R"([{"success":{}}])", true, true, "", "", "untouched" },
    PairReplyCase { "SuccessArrayCountsAsObject", R"([{"success":[1,2]}])", true, true, "", "", "untouched" },
    PairReplyCase { "Refused", R"([{"error":{"type":101,"address":"","description":"link button not pressed"}}])",
                    true, false, "", "", "link button not pressed" },
    PairReplyCase { "RefusedOtherDescription", R"([{"error":{"type":7,"description":"invalid value"}}])", true, false, "", "", "invalid value" },
    PairReplyCase { "RefusedWithoutDescription", R"([{"error":{"type":101}}])", true, false, "", "", "link button not pressed" },
    PairReplyCase { "ErrorThenSuccessIsRefusal", R"([{"error":{"description":"first"}},{"success":{"username":"u","clientkey":"k"}}])",
                    true, false, "", "", "first" },
    PairReplyCase { "SuccessThenErrorIsGrant", R"([{"success":{"username":"u","clientkey":"k"}},{"error":{"description":"x"}}])",
                    true, true, "u", "k", "untouched" },
    PairReplyCase { "NumbersBecomeText", R"([{"success":{"username":42,"clientkey":12.5}}])", true, true, "42", "12.5", "untouched" },
    PairReplyCase { "ObjectNotArray", R"({"success":{"username":"u"}})", false, false, "", "", "untouched" },
    PairReplyCase { "EmptyArray", "[]", false, false, "", "", "untouched" },
    PairReplyCase { "NotJson", "<html>busy</html>", false, false, "", "", "untouched" },
    PairReplyCase { "EmptyText", "", false, false, "", "", "untouched" },
    PairReplyCase { "FirstElementNotObject", R"(["success"])", false, false, "", "", "untouched" },
    PairReplyCase { "NeitherMember", R"([{"other":1}])", false, false, "", "", "untouched" },
    PairReplyCase { "SuccessNotObject", R"([{"success":"yes"}])", false, false, "", "", "untouched" },
    PairReplyCase { "ErrorNotObject", R"([{"error":"no"}])", false, false, "", "", "untouched" },
    PairReplyCase { "LongDigitRunsInStringsAreText", R"([{"success":{"username":"12345678901234567890123","clientkey":"00112233445566778899"}}])",
                    true, true, "12345678901234567890123", "00112233445566778899", "untouched" },
    PairReplyCase { "NumberTooLongToReadIsRefused", R"([{"success":{"username":1234567890123456789012}}])", false, false, "", "", "untouched" },
    PairReplyCase { "EscapedQuoteKeepsTheString", R"([{"success":{"username":"a\"12345678901234567890"}}])",
                    true, true, "a\"12345678901234567890", "", "untouched" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

//==================================================================================================
struct AreaListCase
{
    const char* name;
    const char* reply;
    // In the order of the reply, since the test compares by index.
    std::vector<EntertainmentArea> expected;
};

std::ostream& operator<< (std::ostream& out, const AreaListCase& c) { return out << c.name; }

class AreaList : public ::testing::TestWithParam<AreaListCase> {};

TEST_P (AreaList, KeepsEveryConfigurationWithAnId)
{
    const auto& c = GetParam();
    const auto areas = parseEntertainmentAreas (juce::String::fromUTF8 (c.reply));

    // Has to be an ASSERT: the loop below indexes both vectors with the same i and would run past
    // the end of a shorter expected list.
    ASSERT_EQ (areas.size(), c.expected.size());

    for (size_t i = 0; i < areas.size(); ++i)
    {
        EXPECT_EQ (areas[i].id, c.expected[i].id);
        EXPECT_EQ (areas[i].name, c.expected[i].name);
        EXPECT_EQ (areas[i].channelIds, c.expected[i].channelIds);
    }
}

// A malformed reply and an empty list both give no areas, so the result alone cannot tell them
// apart. An area needs a non-empty id, and a number counts: 7 becomes "7". Channels are never
// dropped: 4, {}, "x", "9" and 2.7 give 4, 0, 0, 9, 2, which keeps their positions. The lowest int
// is spelt -2147483647 - 1 because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P (Table, AreaList, ::testing::Values (
    AreaListCase { "Full",
                   R"({"errors":[],"data":[{"id":"a1","metadata":{"name":"Living"},"channels":[{"channel_id":0},{"channel_id":3}]},
                                           {"id":"b2","metadata":{"name":"Desk"},"channels":[]}]})",
                   { { "a1", "Living", { 0, 3 } }, { "b2", "Desk", {} } } },
    AreaListCase { "WithoutMetadataIsNamedByDefault", R"({"data":[{"id":"a1"}]})", { { "a1", "Entertainment area", {} } } },
    AreaListCase { "MetadataNotObject", R"({"data":[{"id":"a1","metadata":"x"}]})", { { "a1", "Entertainment area", {} } } },
    AreaListCase { "MetadataWithoutName", R"({"data":[{"id":"a1","metadata":{}}]})", { { "a1", "Entertainment area", {} } } },
    AreaListCase { "EmptyNameStaysEmpty", R"({"data":[{"id":"a1","metadata":{"name":""}}]})", { { "a1", "", {} } } },
    AreaListCase { "WithoutIdIsLeftOut", R"({"data":[{"metadata":{"name":"x"}},{"id":"b2"}]})", { { "b2", "Entertainment area", {} } } },
    AreaListCase { "EmptyIdIsLeftOut", R"({"data":[{"id":""},{"id":7}]})", { { "7", "Entertainment area", {} } } },
    AreaListCase { "ChannelWithoutIdGivesZero",
                   R"({"data":[{"id":"a1","channels":[{"channel_id":4},{},"x",{"channel_id":"9"},{"channel_id":2.7}]}]})",
                   { { "a1", "Entertainment area", { 4, 0, 0, 9, 2 } } } },
    AreaListCase { "ChannelIdsBeyondRangeAreClamped", R"({"data":[{"id":"a1","channels":[{"channel_id":1e12},{"channel_id":-1e12}]}]})",
                   { { "a1", "Entertainment area", { 2147483647, -2147483647 - 1 } } } },
    AreaListCase { "ChannelsNotArray", R"({"data":[{"id":"a1","channels":{"channel_id":1}}]})", { { "a1", "Entertainment area", {} } } },
    AreaListCase { "ElementNotObject", R"({"data":[1,"a",null,{"id":"c3"}]})", { { "c3", "Entertainment area", {} } } },
    AreaListCase { "EmptyData", R"({"data":[]})", {} },
    AreaListCase { "DataNotArray", R"({"data":{"id":"a1"}})", {} },
    AreaListCase { "NoData", R"({"errors":[]})", {} },
    AreaListCase { "RootArray", R"([{"id":"a1"}])", {} },
    AreaListCase { "NotJson", "Forbidden", {} },
    AreaListCase { "Empty", "", {} }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST (BridgeReplies, NestingTooDeepToReadSafelyIsNotRecognised)
{
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    PairResult result;
    EXPECT_FALSE (parsePairReply (deep, result));
    // The area parser gets the same nesting inside a "data" member, so its outermost value is an
    // object as it expects and the depth is what differs from a normal reply.
    EXPECT_TRUE (parseEntertainmentAreas ("{\"data\":" + deep + "}").empty());

    const auto shallow = "[" + juce::String::repeatedString ("[", 60) + juce::String::repeatedString ("]", 60) + ",{\"error\":{}}]";  // 61 deep
    EXPECT_FALSE (parsePairReply (shallow, result));  // read, but its first element is no object
    // The counterpart to the refusals above: the outer array, two objects and 60 arrays make 63
    // levels, and this is still read. A lower depth limit would break it. The empty arrays sit
    // under a member the parser has no use for.
    EXPECT_TRUE (parsePairReply ("[{\"error\":{\"x\":" + juce::String::repeatedString ("[", 60)
                                 + juce::String::repeatedString ("]", 60) + "}}]", result));
}

// A plain TEST, so it does not use the AreaList class. It is registered as AreaList, the table's
// tests as Table/AreaList, and a filter of AreaList.* selects only this one.
TEST (AreaList, HasNoUpperLimitOnChannels)
{
    juce::String reply ("{\"data\":[{\"id\":\"big\",\"channels\":[");

    for (int i = 0; i < 100; ++i)
        reply << (i > 0 ? "," : "") << "{\"channel_id\":" << i << "}";

    reply << "]}]}";
    const auto areas = parseEntertainmentAreas (reply);
    ASSERT_EQ (areas.size(), 1u);
    ASSERT_EQ (areas[0].channelIds.size(), 100u);
    // Ids were written as 0 to 99 in order, so the last entry being 99 shows that the end of the
    // list was neither cut nor shifted.
    EXPECT_EQ (areas[0].channelIds[99], 99);
}

//==================================================================================================
TEST (BridgeRequestTexts, BodiesAndPathsAreExact)
{
    EXPECT_EQ (juce::String (BridgeRequest::pairBody), R"({"devicetype":"korvalin#plugin","generateclientkey":true})");
    // Counts bytes without the terminating zero; a single added blank in the body would make it
    // 58.
    EXPECT_EQ (std::strlen (BridgeRequest::pairBody), 57u);
    EXPECT_EQ (juce::String (BridgeRequest::startStreamBody), R"({"action":"start"})");
    EXPECT_EQ (juce::String (BridgeRequest::stopStreamBody), R"({"action":"stop"})");
    EXPECT_EQ (juce::String (BridgeRequest::pairPath), "/api");
    EXPECT_EQ (entertainmentConfigurationPath ("a1"), "/clip/v2/resource/entertainment_configuration/a1");
}

// Spaces and tabs alone count as no address. The failure is reported through the error text, with
// both credentials left empty.
TEST (Pairing, AnAddressOfBlanksSendsNothing)
{
    const auto result = pairWithBridge (" \t ");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "no bridge IP");
    EXPECT_TRUE (result.username.isEmpty());
    EXPECT_TRUE (result.clientKey.isEmpty());
}

//==================================================================================================
struct HeaderCase
{
    // An empty key leaves out the whole hue-application-key line rather than sending it with no
    // value.
    const char* key;
    bool hasBody;
    const char* expected;
};

// The key is printed in quotes so that an empty one stays visible in a failure message.
std::ostream& operator<< (std::ostream& out, const HeaderCase& c)
{
    return out << "key \"" << c.key << "\"" << (c.hasBody ? " with body" : " without body");
}

class RequestHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P (RequestHeaders, FollowTheFixedOrder)
{
    EXPECT_EQ (buildRequestHeaders (GetParam().key, GetParam().hasBody), juce::String (GetParam().expected));
}

// The key stands between Accept and Content-Type, and each line ends in CRLF, the last one
// included. Without a name generator these tests are numbered from 0, so inserting a row renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P (Table, RequestHeaders, ::testing::Values (
    HeaderCase { "", false, "Accept: application/json\r\n" },
    HeaderCase { "", true, "Accept: application/json\r\nContent-Type: application/json\r\n" },
    HeaderCase { "k3y", false, "Accept: application/json\r\nhue-application-key: k3y\r\n" },
    HeaderCase { "k3y", true, "Accept: application/json\r\nhue-application-key: k3y\r\nContent-Type: application/json\r\n" }));

TEST (ResponseBody, EndsAtTheFirstZeroByteAndReplacesInvalidUtf8)
{
    const char withZero[] = "{\"a\":1}\0tail";
    // sizeof minus 1 drops only the terminator and passes 12 bytes: 7 of JSON, the zero and
    // "tail". Using strlen would stop at the zero and leave nothing to cut off.
    EXPECT_EQ (decodeResponseBody ({ withZero, sizeof (withZero) - 1 }), "{\"a\":1}");

    const char accented[] = "caf\xc3\xa9";
    EXPECT_EQ (decodeResponseBody ({ accented, sizeof (accented) - 1 }), juce::String::fromUTF8 ("caf\xc3\xa9"));

    // The literal is split because a hex escape takes every hex digit that follows, and "\xffb"
    // would be read as one escape. The byte ff is never valid UTF-8 and c3 lacks its second byte,
    // so each turns into one replacement character, ef bf bd.
    const char broken[] = "a\xff" "b\xc3";
    EXPECT_EQ (decodeResponseBody ({ broken, sizeof (broken) - 1 }), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b\xef\xbf\xbd"));

    EXPECT_EQ (decodeResponseBody ({}), "");
}

} // namespace
} // namespace korvalin
