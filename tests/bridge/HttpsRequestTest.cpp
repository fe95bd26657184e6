/*
 * Checks httpsRequest and its GET, POST and PUT wrappers by real TLS connections to fake servers
 * on loopback addresses: the bytes sent, how replies are judged, the time-outs, stopping,
 * certificate trust and the refusal of malformed input. Most tests give the bridge a raw reply
 * through replyWith, make one call and compare the result, the response and the error text. Many
 * preset the response to "previous", because a request that fails without a complete reply must
 * leave it alone, while an HTTP error status still delivers its body. Tests that need a different
 * kind of peer start their own listener or name server before the request.
 */
#include "engine/bridge/HttpsClient.h"
#include "support/FakeBridgeFixture.h"
#include "support/AnsweringNameServer.h"
#include "support/ScopedNoFreeDescriptors.h"
#include "support/SilentNameServer.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

namespace korvalin
{
namespace
{

using test::FakeHttpsServer;
using test::HttpExchange;

class HttpsRequestTest : public test::FakeBridgeFixture
{
protected:
    // Takes the complete reply, status line and headers included, so that a test can send
    // malformed ones. The same bytes answer each later request until another responder is set.
    void replyWith (std::string raw)
    {
        bridge.setResponder ([raw] (const HttpExchange&) { return raw; });
    }

    bool get (const juce::String& host, juce::String& response, juce::String& error, const juce::String& path = "/x")
    {
        return httpsRequest ("GET", host, path, "key", {}, response, error);
    }
};

//==================================================================================================
struct HeaderBlockCase
{
    const char* key;
    const char* body;
    // Compared as exact text, so the order, spelling and line ends of the headers are part of the
    // expectation.
    const char* expectedLines;  // what follows Host and User-Agent
};

std::ostream& operator<< (std::ostream& out, const HeaderBlockCase& c)
{
    return out << "key \"" << c.key << "\", body \"" << c.body << "\"";
}

class HeaderBlocks : public HttpsRequestTest, public ::testing::WithParamInterface<HeaderBlockCase> {};

TEST_P (HeaderBlocks, CarryTheKeyAndContentTypeOnlyWhenGiven)
{
    const auto& c = GetParam();
    replyWith (FakeHttpsServer::makeResponse (200, "{}"));

    const juce::String body (c.body);
    juce::String response, error;
    // getNumBytesAsUTF8 leaves out the terminating zero, so an empty text becomes a block of no
    // bytes, which is the case without a body.
    ASSERT_TRUE (httpsRequest ("POST", "127.0.0.1", "/api", c.key, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()),
                               response, error)) << error;

    const auto requests = bridge.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].path, "/api");
    EXPECT_EQ (requests[0].headerBlock, juce::String ("Host: 127.0.0.1\r\nUser-Agent: KorvalinSync/1.0\r\n") + c.expectedLines);
    EXPECT_EQ (requests[0].getBodyText(), body);
}

// Content-Length is sent even for an empty body, as 0, whereas Content-Type and the key header
// disappear when they have nothing to carry. The body {"a":1} gives a length of 7.
INSTANTIATE_TEST_SUITE_P (Table, HeaderBlocks, ::testing::Values (
    HeaderBlockCase { "", "", "Accept: application/json\r\nContent-Length: 0\r\nConnection: close\r\n" },
    HeaderBlockCase { "", "{\"a\":1}", "Accept: application/json\r\nContent-Type: application/json\r\nContent-Length: 7\r\nConnection: close\r\n" },
    HeaderBlockCase { "app-key", "", "Accept: application/json\r\nhue-application-key: app-key\r\nContent-Length: 0\r\nConnection: close\r\n" },
    HeaderBlockCase { "app-key", "{}", "Accept: application/json\r\nhue-application-key: app-key\r\nContent-Type: application/json\r\n"
                                       "Content-Length: 2\r\nConnection: close\r\n" }));

//==================================================================================================
struct StatusCase
{
    std::string statusLine;
    bool succeeds;
    const char* error;
};

std::ostream& operator<< (std::ostream& out, const StatusCase& c) { return out << c.statusLine; }

class StatusCodes : public HttpsRequestTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P (StatusCodes, DecideTheResultWhileTheBodyIsAlwaysKept)
{
    const auto& c = GetParam();
    // The fixed length of 13 is that of {"errors":[]}, so the body is complete in each row and the
    // status line is the one thing that varies.
    replyWith (c.statusLine + "\r\nContent-Length: 13\r\n\r\n{\"errors\":[]}");

    // The preset text shows whether error was written: success must leave it as it was, and the
    // rows with a 2xx status expect it back.
    juce::String response, error ("untouched");
    EXPECT_EQ (get ("127.0.0.1", response, error), c.succeeds);
    EXPECT_EQ (response, "{\"errors\":[]}");
    EXPECT_EQ (error, juce::String (c.error));
}

// Success is the range 200 to 299, so 299 passes and 300 fails. A redirect is reported as an error
// like any other status. A status that is not a three-digit number, such as "20", is reported as
// 0.
INSTANTIATE_TEST_SUITE_P (Table, StatusCodes, ::testing::Values (
    StatusCase { "HTTP/1.1 200 OK", true, "untouched" },
    StatusCase { "HTTP/1.1 207 Multi", true, "untouched" },
    StatusCase { "HTTP/1.1 299 Edge", true, "untouched" },
    StatusCase { "HTTP/1.1 300 Multiple Choices", false, "HTTP 300" },
    StatusCase { "HTTP/1.1 302 Found", false, "HTTP 302" },
    StatusCase { "HTTP/1.1 404 Not Found", false, "HTTP 404" },
    StatusCase { "HTTP/1.1 503 Busy", false, "HTTP 503" },
    StatusCase { "HTTP/1.1 OK", false, "HTTP 0" },         // no number where the status belongs
    StatusCase { "HTTP/1.1 20 Short", false, "HTTP 0" }));

TEST_F (HttpsRequestTest, AZeroByteEndsTheResponseText)
{
    replyWith (std::string ("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"a\":1}\0xyz", 49));

    juce::String response, error;
    EXPECT_TRUE (get ("127.0.0.1", response, error));
    // The text handed back stops before the zero byte, so the characters sent after it are missing
    // here.
    EXPECT_EQ (response, "{\"a\":1}");
}

TEST_F (HttpsRequestTest, WrappersFixTheMethodAndTheKey)
{
    replyWith (FakeHttpsServer::makeResponse (200, "[1]"));
    juce::String response, error;

    EXPECT_TRUE (httpsPost ("127.0.0.1", "/api", "{\"p\":1}", response, error));
    EXPECT_EQ (response, "[1]");
    EXPECT_TRUE (httpsGet ("127.0.0.1", "/g", "k1", response, error));
    // The PUT wrapper has no response parameter: a caller learns whether it succeeded and, if not,
    // the error.
    EXPECT_TRUE (httpsPut ("127.0.0.1", "/p", "k2", "{\"action\":\"start\"}", error));

    const auto requests = bridge.getRequests();
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[0].method, "POST");
    // The POST wrapper takes no key and must not send an empty key header in its place.
    EXPECT_FALSE (requests[0].hasHeader ("hue-application-key"));
    EXPECT_EQ (requests[0].getBodyText(), "{\"p\":1}");
    EXPECT_EQ (requests[1].method, "GET");
    EXPECT_EQ (requests[1].getHeader ("hue-application-key"), "k1");
    EXPECT_TRUE (requests[1].body.isEmpty());
    EXPECT_FALSE (requests[1].hasHeader ("Content-Type"));
    EXPECT_EQ (requests[2].method, "PUT");
    EXPECT_EQ (requests[2].getHeader ("hue-application-key"), "k2");
    EXPECT_EQ (requests[2].getBodyText(), "{\"action\":\"start\"}");
}

TEST_F (HttpsRequestTest, CallsOnSeveralThreadsAtOnceShareNothing)
{
    replyWith (FakeHttpsServer::makeResponse (200, "{\"ok\":1}"));
    std::vector<std::future<bool>> calls;

    // std::launch::async gives each call a thread of its own; the default policy could run them
    // one after another inside get(). Each path differs, and each thread has its own response and
    // error.
    for (int i = 0; i < 4; ++i)
        calls.push_back (std::async (std::launch::async, [i]
        {
            juce::String response, error;
            return httpsGet ("127.0.0.1", "/t" + juce::String (i), "k", response, error) && response == "{\"ok\":1}";
        }));

    for (auto& call : calls)
        EXPECT_TRUE (call.get());

    EXPECT_EQ (bridge.getRequests().size(), 4u);
}

//==================================================================================================
TEST_F (HttpsRequestTest, ABridgeThatNeverAnswersFailsAfterTheConnectTimeOut)
{
    // With the namespace's listen backlog at zero, one waiting connection fills the queue and the
    // kernel drops every later connection attempt unanswered, as a switched-off host would.
    {
        // The kernel applies this limit when a socket starts to listen, so the zero must be
        // written before createListener. The temporary stream is flushed and closed at the end of
        // its statement.
        std::ofstream ("/proc/sys/net/core/somaxconn") << 0;
    }
    juce::StreamingSocket silentBridge;
    ASSERT_TRUE (silentBridge.createListener (443, "127.0.0.5"));
    {
        // Put back for listeners opened later. The socket above keeps the backlog it was opened
        // with.
        std::ofstream ("/proc/sys/net/core/somaxconn") << 4096;
    }
    // This connection is not accepted by anyone and has to stay open until the request has ended,
    // or the queue would have room again.
    juce::StreamingSocket queueFiller;
    ASSERT_TRUE (queueFiller.connect ("127.0.0.5", 443, 1000));

    juce::String response ("previous"), error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE (get ("127.0.0.5", response, error));
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // 12002 is WinHTTP's time-out code. A refused connection would give 12029 instead, so the code
    // also shows that the attempt went unanswered.
    EXPECT_EQ (error, "request failed (WinHTTP 12002)");
    EXPECT_EQ (response, "previous");
    EXPECT_GE (elapsed, std::chrono::milliseconds (3900));  // it waited for the connect time-out, not less
}

TEST_F (HttpsRequestTest, APeerDrippingItsHandshakeFailsAtTheTotalTimeOut)
{
    // A TLS record header announcing a long handshake message, then one byte every 5 s: no single
    // wait ever reaches its time-out.
    FakeHttpsServer dripping (bridge.getCertificateAuthority().issueServerCertificate (bridge.getBridgeId()), nullptr);
    dripping.setRawPeer ([] (juce::StreamingSocket& client, const std::atomic<bool>& running)
    {
        const unsigned char recordHeader[] = { 0x16, 0x03, 0x03, 0x40, 0x00 };

        if (client.write (recordHeader, sizeof (recordHeader)) != static_cast<int> (sizeof (recordHeader)))
            return;

        while (running)
        {
            // The pause is slept in steps of 10 ms so that a server being stopped is not held up
            // for the full five seconds.
            for (int waited = 0; waited < 5000 && running; waited += 10)
                juce::Thread::sleep (10);

            const unsigned char byte = 0x02;

            // Writing fails once the client has given up and closed the connection, which ends
            // this peer.
            if (client.write (&byte, 1) != 1)
                return;
        }
    });
    ASSERT_TRUE (dripping.start (443, "127.0.0.3"));

    juce::String response ("previous"), error;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE (get ("127.0.0.3", response, error));
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_EQ (error, "request failed (WinHTTP 12002)");
    EXPECT_EQ (response, "previous");
    // Since bytes keep arriving, a time-out that starts again with each byte would not end this
    // request. The three seconds on top are slack for a slow machine.
    EXPECT_LT (elapsed, std::chrono::milliseconds (HttpsClientSettings::totalTimeoutMs + 3000));
}

struct ReplySizeCase
{
    const char* name;
    // Wraps the same body in a different framing. bodyBytes counts the body alone, so headers and
    // chunk sizes do not count towards the limit.
    std::string (*makeReply) (const std::string& body);
    size_t bodyBytes;
    bool accepted;
};

std::ostream& operator<< (std::ostream& out, const ReplySizeCase& c) { return out << c.name; }

std::string withLength (const std::string& body) { return FakeHttpsServer::makeResponse (200, body); }

// Without a length or chunks, the end of the connection marks the end of the body, so the client
// cannot know the size in advance.
std::string untilClose (const std::string& body) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body; }

// Splits the body into chunks of at most 65536 bytes, each with its size in hexadecimal, and
// closes with a chunk of size 0. A body of 65537 bytes gives a chunk marked 10000 and one marked
// 1.
std::string chunked (const std::string& body)
{
    std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

    for (size_t offset = 0; offset < body.size(); offset += 65536)
    {
        const auto piece = body.substr (offset, 65536);
        reply += juce::String::toHexString (static_cast<int> (piece.size())).toStdString() + "\r\n" + piece + "\r\n";
    }

    return reply + "0\r\n\r\n";
}

class ReplySizes : public HttpsRequestTest, public ::testing::WithParamInterface<ReplySizeCase> {};

TEST_P (ReplySizes, AreReadUpToTheLimitAndFailWithoutAResponseBeyondIt)
{
    const auto& c = GetParam();
    replyWith (c.makeReply (std::string (c.bodyBytes, 'a')));

    juce::String response ("previous"), error;
    EXPECT_EQ (get ("127.0.0.1", response, error), c.accepted) << error;

    if (c.accepted)
    {
        // The body is all ASCII, so its length in characters equals its size in bytes.
        EXPECT_EQ (static_cast<size_t> (response.length()), c.bodyBytes);
    }
    else
    {
        // An oversized reply counts as an invalid server response (12152), and the part already
        // read is not handed out.
        EXPECT_EQ (error, "request failed (WinHTTP 12152)");
        EXPECT_EQ (response, "previous");
    }
}

// Each case moves 8 MiB through TLS once; the limit is the same whatever the transfer coding.
INSTANTIATE_TEST_SUITE_P (Codings, ReplySizes, ::testing::Values (
    ReplySizeCase { "LargestAllowed", withLength, HttpsClientSettings::maxReplyBytes, true },
    ReplySizeCase { "LongerWithLength", withLength, HttpsClientSettings::maxReplyBytes + 1, false },
    ReplySizeCase { "LongerUntilClose", untilClose, HttpsClientSettings::maxReplyBytes + 1, false },
    ReplySizeCase { "LongerChunked", chunked, HttpsClientSettings::maxReplyBytes + 1, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (HttpsRequestTest, AnAddressWhereNothingListensCannotConnect)
{
    juce::String response ("previous"), error;
    EXPECT_FALSE (get ("127.0.0.9", response, error));
    // 12029 means that no connection could be made: the refusal comes back at once, unlike the
    // silent listener's time-out.
    EXPECT_EQ (error, "request failed (WinHTTP 12029)");
    EXPECT_EQ (response, "previous");
}

TEST_F (HttpsRequestTest, ANameWithoutAddressIsNotResolved)
{
    juce::String response, error;
    EXPECT_FALSE (get ("bridge.invalid", response, error));
    // The top-level name "invalid" is reserved and has no addresses, so the lookup fails with
    // 12007, name not resolved.
    EXPECT_EQ (error, "request failed (WinHTTP 12007)");
}

TEST_F (HttpsRequestTest, ANameIsLookedUpAsTheSystemDoes)
{
    // Through the system's name service, which asks the namespace's name server.
    const test::AnsweringNameServer nameServer (test::AnsweringNameServer::knownHost, { 127, 0, 0, 1 });
    ASSERT_TRUE (nameServer.isListening());
    replyWith (FakeHttpsServer::makeResponse (200, "{}"));
    juce::String response, error;
    EXPECT_TRUE (get (test::AnsweringNameServer::knownHost, response, error)) << error;
    EXPECT_EQ (response, "{}");
}

TEST_F (HttpsRequestTest, ANameWhoseNameServerNeverAnswersFailsAfterTheResolveTimeOut)
{
    const test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());

    juce::String response ("previous"), error;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (get ("hue-bridge.korvalin.test", response, error));
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (error, "request failed (WinHTTP 12002)");
    EXPECT_EQ (response, "previous");
    // Shows that the time was spent waiting for the name server; a request that failed without
    // asking it would not count as this case.
    EXPECT_GT (nameServer.getQueryCount(), 0);
    EXPECT_GE (elapsedMs, HttpsClientSettings::resolveTimeoutMs - 50.0);
    EXPECT_LT (elapsedMs, HttpsClientSettings::resolveTimeoutMs + 1500.0);
}

// A name lookup that cannot even start (here: no descriptor left for its pipe) is an internal failure, not
// a name the bridge does not have.
TEST_F (HttpsRequestTest, ALookupThatCannotStartIsNotReportedAsAnUnknownName)
{
    juce::String response ("previous"), error;
    // Starts as true so that the expectation below holds only if the call itself returned false.
    bool sent = true;

    // The request never reaches the bridge, and it is the only call made while no descriptor is free: UBSan's
    // own check of a member call needs one, on any thread, so the bridge's server thread must not be running.
    bridge.stopHttps();

    {
        // The scope ends before the results are checked, which gives the descriptors back to the
        // test framework and to later code.
        test::ScopedNoFreeDescriptors noDescriptors;
        sent = httpsRequest ("GET", "hue-bridge.korvalin.test", "/x", "key", {}, response, error);
        ASSERT_TRUE (noDescriptors.isActive());
    }

    EXPECT_FALSE (sent);
    // 12004 is WinHTTP's internal error; 12007 would tell the user that the name does not exist.
    EXPECT_EQ (error, "request failed (WinHTTP 12004)");
    EXPECT_EQ (response, "previous");
}

/** Where a request waits when its stop comes. */
enum class WaitingFor { nameLookup, handshake, reply, body };

// These words also become the test names through PrintToString, so they must be unique and made of
// letters, digits or underscores.
std::ostream& operator<< (std::ostream& out, WaitingFor phase)
{
    switch (phase)
    {
        case WaitingFor::nameLookup: return out << "NameLookup";
        case WaitingFor::handshake:  return out << "Handshake";
        case WaitingFor::reply:      return out << "Reply";
        case WaitingFor::body:       return out << "Body";
    }

    return out << "?";
}

class StoppedRequests : public HttpsRequestTest, public ::testing::WithParamInterface<WaitingFor> {};

TEST_P (StoppedRequests, EndAtOnceInEveryPhase)
{
    const test::SilentNameServer nameServer;
    ASSERT_TRUE (nameServer.isListening());
    // Holds the bridge's answer back until the test releases it. The future is shared because the
    // responder must be copyable, and its wait is limited to 30 s so that a test that ends early
    // cannot block the server for good.
    std::promise<void> answer;
    auto answered = answer.get_future().share();

    // The body comes from a bridge of its own, a byte every 200 ms after a head that promises a thousand.
    const auto slowReply = FakeHttpsServer::makeResponse (200, std::string (1000, 'a'));
    // Size of the status line and headers. More than headBytes + 1 bytes sent means that at least
    // two bytes of the body are out, so the client is past the head.
    const auto headBytes = slowReply.size() - 1000;
    FakeHttpsServer dripping (bridge.getCertificateAuthority().issueServerCertificate (bridge.getBridgeId()),
                              [slowReply] (const HttpExchange&) { return slowReply; });
    dripping.setReplyPacing (1, 200);

    if (GetParam() == WaitingFor::handshake)
    {
        bridge.goSilent();
    }
    else if (GetParam() == WaitingFor::body)
    {
        ASSERT_TRUE (dripping.start (443, "127.0.0.5"));
    }
    else
    {
        bridge.setResponder ([answered] (const HttpExchange&) { answered.wait_for (std::chrono::seconds (30)); return std::string(); });
    }

    CancelSignal stop;
    juce::String response ("previous"), error;
    // The thread uses stop, response and error by reference. They are declared before this future,
    // whose destructor waits for the thread, so they outlive it even when an assertion leaves the
    // test early.
    auto request = std::async (std::launch::async, [&]
    {
        const auto host = GetParam() == WaitingFor::nameLookup ? "hue-bridge.korvalin.test"
                        : GetParam() == WaitingFor::body       ? "127.0.0.5"
                                                               : "127.0.0.1";
        return httpsRequest ("GET", host, "/x", "key", {}, response, error, &stop);
    });

    // The stop must not come before the request has reached the phase under test, so the wait is
    // for a sign seen from the server's side: a query, a silent connection, a received request or
    // body bytes sent.
    ASSERT_TRUE (test::waitFor ([&]
    {
        switch (GetParam())
        {
            case WaitingFor::nameLookup: return nameServer.getQueryCount() > 0;
            case WaitingFor::handshake:  return bridge.getSilentConnectionCount() > 0;
            case WaitingFor::reply:      return ! bridge.getRequests().empty();
            case WaitingFor::body:       return dripping.getRepliedByteCount() > headBytes + 1;
        }

        return false;
    }, 5000));

    const auto started = juce::Time::getMillisecondCounterHiRes();
    stop.cancel();
    const bool ended = request.wait_for (std::chrono::milliseconds (500)) == std::future_status::ready;
    RecordProperty ("end_ms", std::to_string (static_cast<int> (juce::Time::getMillisecondCounterHiRes() - started)));
    // Released before the assertion, so that a request that did not end in time does not leave the
    // responder waiting as well.
    answer.set_value();
    ASSERT_TRUE (ended);

    EXPECT_FALSE (request.get());
    // 12017 means that the operation was cancelled, which lets a caller tell its own stop from a
    // time-out. response and error may be read here because get() has waited for the thread.
    EXPECT_EQ (error, "request failed (WinHTTP 12017)");
    EXPECT_EQ (response, "previous");
}

INSTANTIATE_TEST_SUITE_P (Phases, StoppedRequests,
                          ::testing::Values (WaitingFor::nameLookup, WaitingFor::handshake, WaitingFor::reply, WaitingFor::body),
                          [] (const auto& phaseInfo) { return ::testing::PrintToString (phaseInfo.param); });

TEST_F (HttpsRequestTest, ACertificateFromAnotherAuthorityIsRefused)
{
    test::TestCertificateAuthority stranger ("Unrelated Root");
    // Makes the client trust an unrelated root while the bridge keeps its certificate. The
    // override must live until the request is over.
    test::TrustAnchorOverride otherTrust (stranger);

    juce::String response ("previous"), error;
    EXPECT_FALSE (get ("127.0.0.1", response, error));
    EXPECT_EQ (error, "request failed (WinHTTP 12175)");
    EXPECT_EQ (response, "previous");
    // The certificate is judged during the handshake, so a refusal means that no request, and no
    // key with it, reached the bridge.
    EXPECT_TRUE (bridge.getRequests().empty());

    // The bridge notices the refused handshake a moment after the client has given up.
    test::waitFor ([&] { return bridge.getFailedTlsHandshakeCount() != 0; }, 1000);

    // Exactly one failed handshake: the client does not try again after refusing a certificate.
    EXPECT_EQ (bridge.getFailedTlsHandshakeCount(), 1);
}

TEST_F (HttpsRequestTest, TheBuiltInAnchorIsTheHueRootAndRefusesTheTestBridge)
{
    trust.reset();  // no override: the compiled-in root of Hue bridges

    juce::String response, error;
    EXPECT_FALSE (get ("127.0.0.1", response, error));
    EXPECT_EQ (error, "request failed (WinHTTP 12175)");
    EXPECT_TRUE (bridge.getRequests().empty());
}

// The variable has to be set before the request. An anchor file that is missing ends in the
// certificate error 12175, not in an error about the file.
TEST_F (HttpsRequestTest, AnAnchorFileThatCannotBeReadTrustsNothing)
{
    ::setenv ("KORVALIN_BRIDGE_CA_FILE", "/nonexistent/korvalin-ca.pem", 1);

    juce::String response, error;
    EXPECT_FALSE (get ("127.0.0.1", response, error));
    EXPECT_EQ (error, "request failed (WinHTTP 12175)");
}

struct RejectedCase
{
    const char* host;
    const char* path;
    const char* key;
    const char* error;
};

std::ostream& operator<< (std::ostream& out, const RejectedCase& c) { return out << c.error; }

class RejectedTexts : public HttpsRequestTest, public ::testing::WithParamInterface<RejectedCase> {};

// Host, path and key are refused with different errors: the host with its own text repeated, the
// path as a request that could not be opened, the key as an invalid header (12153).
TEST_P (RejectedTexts, FailBeforeAnythingIsSent)
{
    const auto& c = GetParam();
    juce::String response ("previous"), error;

    EXPECT_FALSE (httpsRequest ("GET", c.host, c.path, c.key, {}, response, error));
    EXPECT_EQ (error, juce::String (c.error));
    EXPECT_EQ (response, "previous");
    EXPECT_TRUE (bridge.getRequests().empty());
}

// A line break in the path or key would otherwise start a header line of its own, and a lone \n is
// refused as well as \r\n. With an empty host the message ends in a blank.
INSTANTIATE_TEST_SUITE_P (Table, RejectedTexts, ::testing::Values (
    RejectedCase { "bad host", "/x", "k", "cannot reach bridge at bad host" },
    RejectedCase { "", "/x", "k", "cannot reach bridge at " },
    RejectedCase { "127.0.0.1/evil", "/x", "k", "cannot reach bridge at 127.0.0.1/evil" },
    RejectedCase { "127.0.0.1", "/a b", "k", "WinHttpOpenRequest failed" },
    RejectedCase { "127.0.0.1", "/x\r\nInjected: 1", "k", "WinHttpOpenRequest failed" },
    RejectedCase { "127.0.0.1", "/x", "k\nInjected: 1", "request failed (WinHTTP 12153)" },
    RejectedCase { "127.0.0.1", "/x", "k\r\nInjected: 1", "request failed (WinHTTP 12153)" }));

} // namespace
} // namespace korvalin
