/*
 * Checks pairing with a Hue bridge, listing its entertainment areas and starting or stopping a
 * stream, by running the client's calls against a fake bridge at 127.0.0.1. A test sets the
 * bridge's state (link button, area list or a raw reply), makes the call, then compares the result
 * and, in several tests, the requests the bridge recorded. What is set on the shared bridge member
 * must therefore come before the call it is meant to affect. PairingReplies runs one test body
 * over a table of replies that pairing cannot use.
 */
#include "engine/bridge/BridgeRequests.h"
#include "engine/bridge/HttpsClient.h"
#include "support/FakeBridgeFixture.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::FakeHttpsServer;
using test::HttpExchange;

using BridgePairingTest = test::FakeBridgeFixture;

TEST_F (BridgePairingTest, IsRefusedUntilTheLinkButtonIsPressedThenGranted)
{
    const auto refused = pairWithBridge ("127.0.0.1");
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.error, "link button not pressed");
    EXPECT_TRUE (refused.username.isEmpty());

    bridge.setLinkButtonPressed (true);
    const auto granted = pairWithBridge ("127.0.0.1");
    EXPECT_TRUE (granted.ok);
    EXPECT_EQ (granted.username, bridge.getApplicationKey());
    EXPECT_EQ (granted.clientKey, bridge.getClientKey());
    EXPECT_TRUE (granted.error.isEmpty());

    const auto requests = bridge.getRequests();
    // One request per attempt: a refusal is handed back to the caller, not retried inside
    // pairWithBridge.
    ASSERT_EQ (requests.size(), 2u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.path, "/api");
        EXPECT_EQ (request.getBodyText(), "{\"devicetype\":\"korvalin#plugin\",\"generateclientkey\":true}");
        // The size is checked beside the text so that a terminating zero or other extra byte sent
        // after the JSON would show: the text above is 57 characters, all ASCII.
        EXPECT_EQ (request.body.getSize(), 57u);
        EXPECT_FALSE (request.hasHeader ("hue-application-key"));
        EXPECT_EQ (request.getHeader ("Content-Type"), "application/json");
    }
}

TEST_F (BridgePairingTest, BlanksAroundTheAddressAreIgnored)
{
    bridge.setLinkButtonPressed (true);
    EXPECT_TRUE (pairWithBridge ("  127.0.0.1\t").ok);
    EXPECT_EQ (bridge.getRequests().size(), 1u);
}

TEST_F (BridgePairingTest, AnAddressOfBlanksSendsNothing)
{
    EXPECT_EQ (pairWithBridge ("   ").error, "no bridge IP");
    // The address is trimmed before it is tested for being empty, so blanks alone end in an error
    // without any connection.
    EXPECT_TRUE (bridge.getRequests().empty());
}

struct UnrecognisedCase
{
    const char* name;
    std::string reply;
    std::string expectedError;
};

std::ostream& operator<< (std::ostream& out, const UnrecognisedCase& c) { return out << c.name; }

class PairingReplies : public test::FakeBridgeFixture, public ::testing::WithParamInterface<UnrecognisedCase> {};

TEST_P (PairingReplies, ThatAreNotRecognisedBecomeTheError)
{
    // The responder keeps its own copy of the reply, so it does not depend on the test parameter
    // when the bridge calls it.
    const auto reply = GetParam().reply;
    bridge.setResponder ([reply] (const HttpExchange&) { return reply; });

    const auto result = pairWithBridge ("127.0.0.1");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error.toStdString(), GetParam().expectedError);
}

// 501 characters in all: 9 before the first z, 490 of z and 2 after. A cut at 120 therefore keeps
// the 9 and 111 of the z's.
const std::string longReply = "{\"note\":\"" + std::string (490, 'z') + "\"}";

// ServerError carries a body that looks like a success, which shows that the status is judged
// before the body. In NoStatus the text where the number belongs counts as status 0, and the valid
// JSON after it does not help.
INSTANTIATE_TEST_SUITE_P (Table, PairingReplies, ::testing::Values (
    UnrecognisedCase { "ObjectNotArray", FakeHttpsServer::makeResponse (200, "{\"success\":{\"username\":\"u\"}}"),
                       "unexpected response: {\"success\":{\"username\":\"u\"}}" },
    UnrecognisedCase { "LongReplyCutTo120", FakeHttpsServer::makeResponse (200, longReply),
                       "unexpected response: " + longReply.substr (0, 120) },
    UnrecognisedCase { "EmptyReply", FakeHttpsServer::makeResponse (200, ""), "no response from bridge" },
    UnrecognisedCase { "ServerError", FakeHttpsServer::makeResponse (500, "[{\"success\":{}}]"), "HTTP 500" },
    UnrecognisedCase { "NoStatus", "HTTP/1.1 xyz\r\nContent-Length: 2\r\n\r\n[]", "HTTP 0" }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (BridgePairingTest, TheCutCountsCharactersNotBytes)
{
    juce::String reply;

    // 200 characters make 400 bytes of UTF-8. A cut at 120 bytes would keep just 60 characters, so
    // the two ways of counting give different results.
    for (int i = 0; i < 200; ++i)
        reply += juce::String::fromUTF8 ("\xc3\xa9");  // two bytes each

    const auto raw = FakeHttpsServer::makeResponse (200, reply.toStdString());
    bridge.setResponder ([raw] (const HttpExchange&) { return raw; });

    const auto result = pairWithBridge ("127.0.0.1");
    EXPECT_EQ (result.error, "unexpected response: " + reply.substring (0, 120));
    // The prefix "unexpected response: " is 21 characters long, its last blank included, so the
    // whole message has 141.
    EXPECT_EQ (result.error.length(), 21 + 120);
}

//==================================================================================================
TEST_F (BridgePairingTest, AreasAreListedWithTheApplicationKey)
{
    const auto areas = fetchEntertainmentAreas ("127.0.0.1", bridge.getApplicationKey());

    ASSERT_EQ (areas.size(), 2u);
    EXPECT_EQ (areas[0].id, "4f1e9a52-7b1c-4d8e-9a3f-0c2b6d5e8f71");
    EXPECT_EQ (areas[0].name, "Living room");
    EXPECT_EQ (areas[0].channelIds, (std::vector<int32_t> { 0, 1, 2 }));
    EXPECT_EQ (areas[1].name, "Studio");
    // The second area's ids start at 5, so ids taken from positions in the list would fail here.
    EXPECT_EQ (areas[1].channelIds, (std::vector<int32_t> { 5, 6 }));

    const auto requests = bridge.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].path, "/clip/v2/resource/entertainment_configuration");
    EXPECT_EQ (requests[0].getHeader ("hue-application-key"), bridge.getApplicationKey());
}

// A refused key, an unusable address, an absent host and a bridge without areas all give the same
// empty list, so a caller cannot tell them apart by the result.
TEST_F (BridgePairingTest, AreaListFailuresGiveAnEmptyList)
{
    EXPECT_TRUE (fetchEntertainmentAreas ("127.0.0.1", "wrong-key").empty());   // 403 from the bridge
    EXPECT_TRUE (fetchEntertainmentAreas (" 127.0.0.1", bridge.getApplicationKey()).empty());  // used untrimmed
    EXPECT_TRUE (fetchEntertainmentAreas ("127.0.0.9", bridge.getApplicationKey()).empty());   // nobody there

    bridge.setEntertainmentAreas ({});
    EXPECT_TRUE (fetchEntertainmentAreas ("127.0.0.1", bridge.getApplicationKey()).empty());
}

TEST_F (BridgePairingTest, StreamStartAndStopBodiesReachTheConfiguration)
{
    const auto settings = bridge.makeStreamSettings();
    const auto path = entertainmentConfigurationPath (settings.entertainmentConfigId);
    juce::String error;

    EXPECT_TRUE (httpsPut ("127.0.0.1", path, settings.username, BridgeRequest::startStreamBody, error)) << error;
    // A true result tells that the request was accepted; the action the bridge stored for this
    // configuration shows that the body arrived and was understood.
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "start");
    EXPECT_TRUE (httpsPut ("127.0.0.1", path, settings.username, BridgeRequest::stopStreamBody, error)) << error;
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "stop");

    EXPECT_FALSE (httpsPut ("127.0.0.1", entertainmentConfigurationPath ("unknown"), settings.username,
                            BridgeRequest::startStreamBody, error));
    EXPECT_EQ (error, "HTTP 404");
}

} // namespace
} // namespace korvalin
