/*
 * Runs the HTTPS client against a local fake server whose certificate comes from a test authority
 * made for each test. The fixture starts the server; a helper then opens session, connection and
 * request, sends, waits for the head, reads the body piece by piece and gathers the results in one
 * record. The tests differ in the server's reply, the trust anchor, the time-outs or the caller's
 * headers. Later tests need no server: they check calls out of order and which hosts, paths and
 * methods give an open handle.
 */
#include "platform/net/HttpsSession.h"
#include "support/FakeHttpsServer.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvalin
{
namespace
{

using test::FakeHttpsServer;
using test::HttpExchange;
using test::TestCertificateAuthority;

// What one exchange came to. The defaults describe a failure, so a step that was never reached
// reads as not done.
struct Outcome
{
    bool sent = false;
    bool received = false;
    int error = 0;
    // Kept apart from received, because a response can arrive with a status line that gives no
    // number.
    bool statusKnown = false;
    int status = 0;
    // Set only when the reader reports the regular end of the body; a body cut short leaves it
    // false although some text was collected.
    bool bodyComplete = false;
    bool missedTotalTimeout = false;
    std::string body;
};

class HttpsSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The certificate is issued by the fixture's own authority, so a test passing that
        // authority's PEM as anchor trusts this server.
        server = std::make_unique<FakeHttpsServer> (authority.issueServerCertificate ("001788fffe000001"), nullptr);
        // Port 0 lets the system pick a free port; the tests ask for it with getPort().
        ASSERT_TRUE (server->start (0));
    }

    // Performs one exchange from opening to closing and returns as soon as sending or receiving
    // fails. Of the time-outs, the fourth limits the wait for the reply; an optional fifth limits
    // the exchange as a whole.
    Outcome exchange (const juce::String& method, const juce::String& path, const juce::String& headers,
                      const std::string& body, const juce::String& anchor, HttpsTimeouts timeouts = { 2000, 2000, 2000, 2000 },
                      std::chrono::milliseconds pauseBeforeBody = {})
    {
        HttpsSession session ("KorvalinSync/1.0");
        session.setTimeouts (timeouts);
        // Time-outs and anchor are set before the connection and request that use them are
        // created.
        session.setTrustAnchor (anchor);
        HttpsConnection connection (session, "127.0.0.1", server->getPort());
        HttpsRequest request (connection, method, path);
        EXPECT_TRUE (request.isOpen());

        Outcome outcome;
        outcome.sent = request.send (headers, body.data(), body.size());
        // The response is awaited only after a successful send, so the error read next still
        // belongs to the step that failed.
        outcome.received = outcome.sent && request.receiveResponse();
        outcome.error = request.getLastError();
        outcome.missedTotalTimeout = request.hasMissedTotalTimeout();

        if (! outcome.received)
            return outcome;

        outcome.statusKnown = request.queryStatusCode (outcome.status);
        std::this_thread::sleep_for (pauseBeforeBody);  // a reader busy elsewhere lets the server's side fill up
        size_t available = 0;

        // True with zero bytes available means the end of the body, while false means an error.
        // Mixing up the two would let a broken body pass as complete.
        while (request.queryDataAvailable (available))
        {
            if (available == 0)
            {
                outcome.bodyComplete = true;
                break;
            }

            std::string piece (available, '\0');
            size_t bytesRead = 0;

            // A read that yields nothing although data was announced also ends the loop, with the
            // body left incomplete.
            if (! request.readData (piece.data(), piece.size(), bytesRead) || bytesRead == 0)
                break;

            // A read may return less than was asked for, so only the bytes really read are
            // appended.
            outcome.body.append (piece, 0, bytesRead);
        }

        // Error and time-out are read again, as the body may have failed after a good head, and
        // before close() ends the request.
        outcome.error = request.getLastError();
        outcome.missedTotalTimeout = request.hasMissedTotalTimeout();
        request.close();
        return outcome;
    }

    Outcome exchangeWithReply (const std::string& rawReply, HttpsTimeouts timeouts = { 2000, 2000, 2000, 2000 })
    {
        // The reply is captured by value because the responder stays with the server after this
        // function's argument is gone.
        server->setResponder ([rawReply] (const HttpExchange&) { return rawReply; });
        return exchange ("GET", "/reply", "Accept: application/json\r\n", {}, authority.getCertificatePem(), timeouts);
    }

    TestCertificateAuthority authority;
    // Created in SetUp, since it needs a certificate from the authority.
    std::unique_ptr<FakeHttpsServer> server;
};

TEST_F (HttpsSessionTest, SendsRequestLineFixedHeadersCallerHeadersLengthAndBody)
{
    server->setResponder ([] (const HttpExchange&) { return FakeHttpsServer::makeResponse (201, "{\"ok\":true}"); });

    const auto outcome = exchange ("PUT", "/clip/v2/resource/x?y=1", "Accept: application/json\r\nhue-application-key: k\r\n",
                                   "{\"a\":1}", authority.getCertificatePem());

    ASSERT_TRUE (outcome.received) << "error " << outcome.error;
    EXPECT_TRUE (outcome.statusKnown);
    EXPECT_EQ (outcome.status, 201);
    EXPECT_EQ (outcome.body, "{\"ok\":true}");
    EXPECT_TRUE (outcome.bodyComplete);

    const auto requests = server->getExchanges();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "PUT");
    EXPECT_EQ (requests[0].path, "/clip/v2/resource/x?y=1");
    // The comparison covers the whole block, so order and line ends count as well. The port
    // appears in Host because it is not 443, and {"a":1} makes the 7 bytes announced.
    EXPECT_EQ (requests[0].headerBlock,
               "Host: 127.0.0.1:" + juce::String (server->getPort()) + "\r\n"
               "User-Agent: KorvalinSync/1.0\r\n"
               "Accept: application/json\r\n"
               "hue-application-key: k\r\n"
               "Content-Length: 7\r\n"
               "Connection: close\r\n");
    EXPECT_EQ (requests[0].getBodyText(), "{\"a\":1}");
}

TEST_F (HttpsSessionTest, AHeaderBlockWithoutFinalLineEndStillEndsItsLine)
{
    server->setResponder ([] (const HttpExchange&) { return FakeHttpsServer::makeResponse (200, ""); });
    const auto outcome = exchange ("GET", "/", "Accept: application/json", {}, authority.getCertificatePem());

    ASSERT_TRUE (outcome.received);
    const auto requests = server->getExchanges();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].getHeader ("Accept"), "application/json");
    EXPECT_FALSE (requests[0].hasHeader ("Content-Length"));  // a GET without body announces none
}

//==================================================================================================
struct BodyCase
{
    const char* name;
    std::string reply;
    int status;
    std::string body;
};

// Lets a failing case print its short name instead of a parameter that may hold a reply of 100000
// bytes.
std::ostream& operator<< (std::ostream& out, const BodyCase& c) { return out << c.name; }

class HttpsBodies : public HttpsSessionTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P (HttpsBodies, AreDecodedWhateverTheTransferCoding)
{
    const auto outcome = exchangeWithReply (GetParam().reply);

    ASSERT_TRUE (outcome.received) << "error " << outcome.error;
    EXPECT_TRUE (outcome.statusKnown);
    EXPECT_EQ (outcome.status, GetParam().status);
    EXPECT_TRUE (outcome.bodyComplete) << "error " << outcome.error;
    EXPECT_EQ (outcome.body, GetParam().body);
}

const std::string largeBody (100000, 'x');

// The chunked case joins 5, 1 and 5 bytes to "hello world" and must skip the chunk extension and
// the trailer. In the case with a zero byte, the length 43 is 38 bytes of head plus 5 of body;
// without it the string would stop at the zero. The size 186a0 is hexadecimal for 100000.
INSTANTIATE_TEST_SUITE_P (Codings, HttpsBodies, ::testing::Values (
    BodyCase { "ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello" },
    BodyCase { "ContentLengthShorterThanData", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabcdef", 404, "abc" },
    BodyCase { "Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\nTrailer: x\r\n\r\n",
               200, "hello world" },
    BodyCase { "UntilClose", "HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\nmoved", 302, "moved" },
    BodyCase { "NoContent", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 204, "" },
    BodyCase { "ZeroByteKept", std::string ("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab\0cd", 43), 200, std::string ("ab\0cd", 5) },
    BodyCase { "LargeBody", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + largeBody, 200, largeBody },
    BodyCase { "LargeChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n186a0\r\n" + largeBody + "\r\n0\r\n\r\n", 200, largeBody }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (HttpsSessionTest, AnUnreadableStatusLineLeavesTheStatusUnknownButTheBodyReadable)
{
    // The broken status does not harm the framing: Content-Length still tells where the body ends.
    const auto outcome = exchangeWithReply ("HTTP/1.1 2x0 Odd\r\nContent-Length: 2\r\n\r\nok");

    ASSERT_TRUE (outcome.received);
    EXPECT_FALSE (outcome.statusKnown);
    EXPECT_EQ (outcome.body, "ok");
}

TEST_F (HttpsSessionTest, AServerClosingWithoutAnyHeadIsAnInvalidResponse)
{
    // An empty reply means that the connection closes before any status line.
    const auto outcome = exchangeWithReply ("");
    EXPECT_TRUE (outcome.sent);
    EXPECT_FALSE (outcome.received);
    EXPECT_EQ (outcome.error, HttpsError::invalidServerResponse);
}

TEST_F (HttpsSessionTest, ABrokenChunkFailsTheBodyRead)
{
    // "zz" is no hexadecimal chunk size. The head was fine, so the response counts as received and
    // the error comes up only while reading the body.
    const auto outcome = exchangeWithReply ("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n");
    ASSERT_TRUE (outcome.received);
    EXPECT_FALSE (outcome.bodyComplete);
    EXPECT_EQ (outcome.error, HttpsError::invalidServerResponse);
}

TEST_F (HttpsSessionTest, ABodyCutShortIsAConnectionError)
{
    const auto outcome = exchangeWithReply ("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    ASSERT_TRUE (outcome.received);
    // The three bytes that did arrive are handed out before the missing seven are reported as an
    // error.
    EXPECT_EQ (outcome.body, "abc");
    EXPECT_FALSE (outcome.bodyComplete);
    EXPECT_EQ (outcome.error, HttpsError::connectionError);
}

TEST_F (HttpsSessionTest, ALargeReplyReadLateArrivesWhole)
{
    // Far more than the connection's buffers hold, so the server must wait for the reader to catch up.
    const std::string body (8 << 20, 'a');
    // Captured by reference to avoid another copy of 8 MiB; the string outlives the exchange
    // below.
    server->setResponder ([&body] (const HttpExchange&) { return FakeHttpsServer::makeResponse (200, body); });

    const auto outcome = exchange ("GET", "/", {}, {}, authority.getCertificatePem(), { 2000, 2000, 2000, 2000 },
                                   std::chrono::milliseconds (500));
    ASSERT_TRUE (outcome.received);
    EXPECT_TRUE (outcome.bodyComplete);
    EXPECT_EQ (outcome.body.size(), body.size());
    EXPECT_EQ (outcome.error, HttpsError::none);
}

TEST_F (HttpsSessionTest, AReplyLaterThanTheReceiveTimeOutTimesOut)
{
    server->setResponder ([] (const HttpExchange&)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        return FakeHttpsServer::makeResponse (200, "late");
    });

    // Only the receive limit of 300 ms is shorter than the server's delay of 1500 ms, so no other
    // phase can be the one that runs out.
    const auto outcome = exchange ("GET", "/", {}, {}, authority.getCertificatePem(), { 2000, 2000, 2000, 300 });
    EXPECT_TRUE (outcome.sent);
    EXPECT_FALSE (outcome.received);
    EXPECT_EQ (outcome.error, HttpsError::timeout);
    EXPECT_FALSE (outcome.missedTotalTimeout);   // the receive phase's own time-out
}

//==================================================================================================
struct SlowPeerCase
{
    const char* name;
    bool dripsHandshake;   // otherwise the reply's body comes a byte at a time
    bool received;
};

std::ostream& operator<< (std::ostream& out, const SlowPeerCase& c) { return out << c.name; }

class SlowPeers : public HttpsSessionTest, public ::testing::WithParamInterface<SlowPeerCase> {};

// Each byte comes well within the 2000 ms allowed to a phase, so the phase limits alone would let
// such a peer hold the client for a very long time.
TEST_P (SlowPeers, AreCutOffByTheTotalTimeOutThoughEveryWaitIsShort)
{
    const auto& c = GetParam();

    if (c.dripsHandshake)
    {
        server->setRawPeer ([] (juce::StreamingSocket& client, const std::atomic<bool>& running)
        {
            const unsigned char recordHeader[] = { 0x16, 0x03, 0x03, 0x40, 0x00 };
            const unsigned char byte = 0x02;
            bool writing = client.write (recordHeader, sizeof (recordHeader)) == static_cast<int> (sizeof (recordHeader));

            // Ends when the client hangs up, which makes the write fail, or when the server is
            // told to stop.
            while (writing && running)
            {
                juce::Thread::sleep (100);
                writing = client.write (&byte, 1) == 1;
            }
        });
    }
    else
    {
        // At one byte per 100 ms, the body of 2000 bytes would take 200 seconds.
        server->setReplyPacing (1, 100);
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The fifth value sets the total limit to 1000 ms, half of what each phase may take.
    const auto outcome = exchangeWithReply (FakeHttpsServer::makeResponse (200, std::string (2000, 'x')), { 2000, 2000, 2000, 2000, 1000 });
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (outcome.received, c.received);
    EXPECT_FALSE (outcome.bodyComplete);
    EXPECT_EQ (outcome.error, HttpsError::timeout);
    // The error code is the same as for a phase that ran out; this flag tells the two apart.
    EXPECT_TRUE (outcome.missedTotalTimeout);
    // Leaves room above the 1000 ms for a slow machine, yet stays far below the time the peer
    // would need.
    EXPECT_LT (elapsedMs, 2500.0);
}

INSTANTIATE_TEST_SUITE_P (Table, SlowPeers, ::testing::Values (
    SlowPeerCase { "DrippedHandshake", true, false },
    SlowPeerCase { "DrippedBody", false, true }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

TEST_F (HttpsSessionTest, APromptExchangeIsNotTouchedByATotalTimeOut)
{
    const auto outcome = exchangeWithReply (FakeHttpsServer::makeResponse (200, "{}"), { 2000, 2000, 2000, 2000, 1000 });

    EXPECT_TRUE (outcome.bodyComplete);
    EXPECT_EQ (outcome.body, "{}");
    EXPECT_FALSE (outcome.missedTotalTimeout);
}

//==================================================================================================
TEST_F (HttpsSessionTest, ACertificateFromAnotherAuthorityIsRefused)
{
    // The client trusts this authority, while the server's certificate was signed by the
    // fixture's.
    TestCertificateAuthority stranger ("Some Other Root");
    const auto outcome = exchange ("GET", "/", {}, {}, stranger.getCertificatePem());

    // The secure connection is set up during send(), so a refused certificate shows there and no
    // request reaches the server.
    EXPECT_FALSE (outcome.sent);
    EXPECT_EQ (outcome.error, HttpsError::secureFailure);
    EXPECT_TRUE (server->getExchanges().empty());
}

TEST_F (HttpsSessionTest, AnEmptyOrUnreadableTrustAnchorRefusesEveryServer)
{
    // Without a usable anchor the client must fail closed, not fall back to accepting what it
    // cannot check.
    for (const auto* anchor : { "", "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n" })
    {
        const auto outcome = exchange ("GET", "/", {}, {}, anchor);
        EXPECT_FALSE (outcome.sent);
        EXPECT_EQ (outcome.error, HttpsError::secureFailure);
    }

    EXPECT_TRUE (server->getExchanges().empty());
}

TEST_F (HttpsSessionTest, HeaderLinesBrokenByABareLineFeedAreNotSent)
{
    // Refused as a whole: sending it would turn one header value into a second header line.
    const auto outcome = exchange ("GET", "/", "hue-application-key: a\nInjected: 1\r\n", {}, authority.getCertificatePem());
    EXPECT_FALSE (outcome.sent);
    EXPECT_EQ (outcome.error, 12153);
    EXPECT_TRUE (server->getExchanges().empty());
}

TEST (HttpsConnection, ARefusedPortCannotConnect)
{
    juce::StreamingSocket probe;
    // Binding to port 0 finds a free port; once the probe is closed, nothing listens there and a
    // connection is refused.
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const int freePort = probe.getBoundPort();
    probe.close();

    HttpsSession session ("KorvalinSync/1.0");
    // The connection fails before a certificate could be checked, so the text needs no meaning.
    session.setTrustAnchor ("unused");
    HttpsConnection connection (session, "127.0.0.1", freePort);
    HttpsRequest request (connection, "GET", "/");

    EXPECT_FALSE (request.send ({}, nullptr, 0));
    EXPECT_EQ (request.getLastError(), HttpsError::cannotConnect);
}

TEST (HttpsConnection, CallsOutOfOrderAreRefused)
{
    HttpsSession session ("KorvalinSync/1.0");
    HttpsConnection connection (session, "127.0.0.1", 1);
    HttpsRequest request (connection, "GET", "/");

    // Nothing has been sent yet, so there is no response to wait for. The data and status queries
    // below are refused for the same reason.
    EXPECT_FALSE (request.receiveResponse());
    EXPECT_EQ (request.getLastError(), HttpsError::incorrectHandleState);
    size_t available = 0;
    EXPECT_FALSE (request.queryDataAvailable (available));
    int status = 0;
    EXPECT_FALSE (request.queryStatusCode (status));
}

//==================================================================================================
struct HandleCase
{
    const char* text;
    bool usable;
};

// The quotes keep an empty text visible in the test output.
std::ostream& operator<< (std::ostream& out, const HandleCase& c) { return out << '"' << c.text << '"'; }

class HostTexts : public ::testing::TestWithParam<HandleCase> {};

TEST_P (HostTexts, NameAServerOrAreRejected)
{
    HttpsSession session ("KorvalinSync/1.0");
    // The text is judged when the handle is built, so no server has to run at these addresses.
    EXPECT_EQ (HttpsConnection (session, juce::String::fromUTF8 (GetParam().text), 443).isOpen(), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P (Table, HostTexts, ::testing::Values (
    HandleCase { "192.168.1.20", true }, HandleCase { "::1", true }, HandleCase { "[::1]", true },
    HandleCase { "bridge-1.local", true }, HandleCase { "", false }, HandleCase { "bad host", false },
    HandleCase { "a/b", false }, HandleCase { "x\r\nHost: y", false }, HandleCase { "user@host", false },
    HandleCase { "\xc3\xa9vian", false }));

class PathTexts : public ::testing::TestWithParam<HandleCase> {};

TEST_P (PathTexts, FormARequestLineOrAreRejected)
{
    HttpsSession session ("KorvalinSync/1.0");
    // A host known to be accepted, so that the result depends on the path alone.
    HttpsConnection connection (session, "127.0.0.1", 443);
    EXPECT_EQ (HttpsRequest (connection, "GET", juce::String::fromUTF8 (GetParam().text)).isOpen(), GetParam().usable);
}

// A path starts with a slash and holds no spaces, line breaks or bytes outside ASCII, any of which
// could break up the request line.
INSTANTIATE_TEST_SUITE_P (Table, PathTexts, ::testing::Values (
    HandleCase { "/api", true }, HandleCase { "/clip/v2/resource/entertainment_configuration/4f1e-9a52", true },
    HandleCase { "api", false }, HandleCase { "", false }, HandleCase { "/a b", false },
    HandleCase { "/x\r\nInjected: 1", false }, HandleCase { "/\xc3\xa9", false }));

TEST (HttpsRequestHandle, AMethodMustBeAToken)
{
    HttpsSession session ("KorvalinSync/1.0");
    HttpsConnection connection (session, "127.0.0.1", 443);
    // The path is a valid one in all three requests, which leaves the method as the only reason
    // for a closed handle.
    EXPECT_TRUE (HttpsRequest (connection, "POST", "/").isOpen());
    EXPECT_FALSE (HttpsRequest (connection, "GE T", "/").isOpen());
    EXPECT_FALSE (HttpsRequest (connection, "", "/").isOpen());
}

} // namespace
} // namespace korvalin
