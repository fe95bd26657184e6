/*
 * Runs UpdateChecker against a scripted local HTTP service inside an isolated network. The first
 * suite feeds it a table of replies; a check that stores a known seed answer precedes each case,
 * so a refused reply can be told from one that blanks the answer. The second suite overlaps two
 * checks and releases their replies in either order, to show that the one finishing last is kept.
 * Checks run asynchronously, so a test waits on the running count or on the stored URL before it
 * reads the answer.
 */
#include "support/FtpStandIn.h"
#include "support/IsolatedNetwork.h"
#include "support/ScriptedHttpServer.h"
#include "support/WaitFor.h"
#include "ui/update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace korvalin
{
namespace
{

using test::HttpExchange;
using test::ScriptedHttpServer;
using Reply = std::optional<std::string>;

// No case expects this address: NewerVersionWithoutUrl wants a blank URL, so getUpdateUrl reports
// what the service sent and not this page.
constexpr const char* downloadPage = "https://korvalin.example/sync/download";
// Four seconds above the checker's own connection timeout, so a check that runs into that timeout
// can still end within the limit.
constexpr int checkEndsWithinMs = UpdateChecker::connectionTimeoutMs + 4000;

Reply json (const std::string& body, int status = 200) { return ScriptedHttpServer::makeResponse (status, body); }

bool waitForChecksToEnd (const UpdateChecker& checker)
{
    return test::waitFor ([&checker] { return checker.getRunningCheckCount() == 0; }, checkEndsWithinMs);
}

/** One answer of the service, or how it fails, and what the checker then holds. A check answered with the
    seed reply runs first, so a case that must change nothing shows that the earlier answer stays. */
struct ServiceCase
{
    const char* name;
    // Called for each request after the seed, redirect hops included. It may be null only together
    // with nothingListens, since calling an empty std::function throws.
    std::function<Reply (const HttpExchange&)> respond;
    // When false, version and url below are not read and the seed answer is expected.
    bool changesAnswer;
    // The expected getLatestVersion, blank when the reply's version is not later than 0.1.1 even
    // though its URL is taken.
    const char* version = "";
    const char* url = "";
    bool nothingListens = false;   // the service's port refuses the connection
};

std::ostream& operator<< (std::ostream& out, const ServiceCase& c) { return out << c.name; }

// No case expects 0.3.0, so a seed that stays cannot pass for a new answer. It has to be later
// than the checker's 0.1.1, or getLatestVersion would be blank after the seed check.
constexpr const char* seedVersion = "0.3.0";
constexpr const char* seedUrl = "https://dl.test/seed";

// Sends the given number of redirects, then the body. With hops = 5, /version leads to /hop/1 by
// 302, then 301, 307, 308 and 303 lead on to /hop/5, which gets the JSON. With 6, /hop/5 redirects
// once more, by 302.
Reply redirectChain (const HttpExchange& request, int hops, const char* finalBody)
{
    static const int statuses[] = { 302, 301, 307, 308, 303, 302 };
    // The path carries the hop number, so nothing is remembered between requests: /version counts
    // as 0, /hop/3 as 3.
    const int hop = request.path == "/version" ? 0 : request.path.fromLastOccurrenceOf ("/", false, false).getIntValue();

    if (hop < hops)
        return ScriptedHttpServer::makeRedirect ("/hop/" + std::to_string (hop + 1), statuses[hop % 6]);

    return json (finalBody);
}

// An FTP service at a fixed port of the test's own network namespace, for the redirect that names it.
constexpr int ftpPort = 2121;

const ServiceCase serviceCases[] = {
    { "SameVersionWithUrl", [] (const HttpExchange&) { return json (R"({"version":"0.1.1","url":"https://dl.test/0.1.1"})"); },
      true, "", "https://dl.test/0.1.1" },
    { "NewerVersionWithoutUrl", [] (const HttpExchange&) { return json (R"({"version":"0.2.0"})"); },
      true, "0.2.0", "" },
    { "OlderVersionWithUrl", [] (const HttpExchange&) { return json (R"({"version":"0.0.9","url":"https://dl.test/old"})"); },
      true, "", "https://dl.test/old" },
    { "EmptyVersionWithUrl", [] (const HttpExchange&) { return json (R"({"version":"","url":"https://dl.test/x"})"); },
      false },
    { "MissingVersionWithUrl", [] (const HttpExchange&) { return json (R"({"url":"https://dl.test/x"})"); },
      false },
    { "ErrorPageThatIsNotJson", [] (const HttpExchange&)
      { return ScriptedHttpServer::makeResponse (404, "<html><body>Not Found</body></html>", "text/html"); },
      false },
    { "ErrorStatusWithJsonBody", [] (const HttpExchange&) { return json (R"({"version":"0.2.1","url":"https://dl.test/y"})", 503); },
      true, "0.2.1", "https://dl.test/y" },
    { "RedirectChainOfFive", [] (const HttpExchange& r) { return redirectChain (r, 5, R"({"version":"0.4.0","url":"https://dl.test/z"})"); },
      true, "0.4.0", "https://dl.test/z" },
    { "RedirectChainOfSix", [] (const HttpExchange& r) { return redirectChain (r, 6, R"({"version":"0.4.0"})"); },
      false },
    { "RedirectToFtp", [] (const HttpExchange&)
      { return ScriptedHttpServer::makeRedirect ("ftp://127.0.0.1:" + std::to_string (ftpPort) + "/version"); },
      false },
    { "VersionOnSeveralLines", [] (const HttpExchange&)
      { return json (R"({"version":"0.2.0\nInstall now\nfrom our mirror","url":"https://dl.test/lines"})"); },
      false },
    { "VersionWithBidiControls", [] (const HttpExchange&)
      { return json (R"({"version":"0.2.0\u202e\u2067gnp.exe\u2069","url":"https://dl.test/bidi"})"); },
      false },
    { "VersionOfSixtyThousandCharacters", [] (const HttpExchange&)
      { return json (R"({"version":"0.2.)" + std::string (60000 - 4, '9') + R"(","url":"https://dl.test/long"})"); },
      false },
    { "BodyCutShort", [] (const HttpExchange&)
      { return Reply ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\nConnection: close\r\n\r\n{\"version\":\"0.5.0\"}"); },
      false },
    { "BodyLongerThanAnyReply", [] (const HttpExchange&)
      { return json (R"({"version":"0.5.0","pad":")" + std::string (UpdateChecker::maxReplyBytes, 'x') + "\"}"); },
      false },
    { "ServiceNeverAnswers", [] (const HttpExchange&) { return Reply(); },
      false },
    { "NothingListens", nullptr, false, "", "", true },
};

class ServiceReply : public test::IsolatedNetworkTest,
                      public ::testing::WithParamInterface<ServiceCase>
{
};

TEST_P (ServiceReply, ReplyDecidesTheAnswerAndEveryFailureKeepsThePreviousOne)
{
    const auto& c = GetParam();
    std::atomic<bool> seeded { false };

    ScriptedHttpServer server ([&] (const HttpExchange& request) -> Reply
    {
        if (! seeded)
            return json (R"({"version":")" + std::string (seedVersion) + R"(","url":")" + seedUrl + "\"}");

        return c.respond (request);
    });
    ASSERT_TRUE (server.start());

    UpdateChecker checker (server.getBaseUrl(), downloadPage, "0.1.1");
    checker.checkForUpdateAsync();
    ASSERT_TRUE (waitForChecksToEnd (checker));
    ASSERT_EQ (checker.getLatestVersion(), seedVersion);
    ASSERT_EQ (checker.getUpdateUrl(), seedUrl);
    // Set only after the first check has ended; any sooner, the seed check itself could receive
    // the case's reply.
    seeded = true;

    if (c.nothingListens)
        server.stop();   // its port now refuses connections

    // Confirmed to be listening in every case, because a count of zero connections proves
    // something only if a connection could have been made.
    test::FtpStandIn ftp (ftpPort);
    ASSERT_TRUE (ftp.isListening());

    // Doubles as the index of the first exchange after the seed; redirect hops come behind it.
    const auto requestsBefore = server.getRequestCount();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.checkForUpdateAsync();
    ASSERT_TRUE (waitForChecksToEnd (checker)) << "the check did not end";
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("check_ms", std::to_string (static_cast<int> (elapsedMs)));
    EXPECT_LT (elapsedMs, checkEndsWithinMs);

    if (c.changesAnswer)
    {
        // A taken reply replaces the seed even if its version is lower: NewerVersionWithoutUrl
        // goes from 0.3.0 to 0.2.0 and the URL turns blank.
        EXPECT_EQ (checker.getLatestVersion(), juce::String (c.version));
        EXPECT_EQ (checker.getUpdateUrl(), juce::String (c.url));
    }
    else
    {
        EXPECT_EQ (checker.getLatestVersion(), seedVersion);
        EXPECT_EQ (checker.getUpdateUrl(), seedUrl);
    }

    EXPECT_EQ (ftp.getConnectionCount(), 0) << "the check went to the FTP service and said:\n" << ftp.getCommands();

    if (! c.nothingListens)
    {
        // One plain GET of <base>/version starts every case.
        const auto exchanges = server.getExchanges();
        ASSERT_GT (static_cast<int> (exchanges.size()), requestsBefore);
        const auto& first = exchanges[static_cast<size_t> (requestsBefore)];
        EXPECT_EQ (first.method, "GET");
        EXPECT_EQ (first.path, "/version");
        EXPECT_FALSE (first.hasHeader ("Content-Length"));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ServiceReply, ::testing::ValuesIn (serviceCases),
                          [] (const ::testing::TestParamInfo<ServiceCase>& testInfo) { return std::string (testInfo.param.name); });

/** Two checks started close together, their replies held back and let go in a chosen order. */
class TwoChecks : public test::IsolatedNetworkTest,
                  public ::testing::WithParamInterface<bool>
{
};

TEST_P (TwoChecks, TheOneThatFinishesLastWins)
{
    const bool firstFinishesLast = GetParam();
    // The handler refers to these locals, so they are declared before the server and outlive it.
    std::mutex lock;
    std::condition_variable released;
    int requestsSeen = 0;
    bool mayAnswer[2] = { false, false };

    ScriptedHttpServer server ([&] (const HttpExchange&) -> Reply
    {
        std::unique_lock<std::mutex> guard (lock);
        // The first request gets 0 and later ones 1; the cap keeps an extra request inside
        // mayAnswer.
        const int index = std::min (requestsSeen++, 1);
        // Waiting gives up the lock, so the second request can enter while the first is held. The
        // time limit lets a handler finish even if the test stopped early.
        released.wait_for (guard, std::chrono::seconds (20), [&] { return mayAnswer[index]; });
        return json (index == 0 ? R"({"version":"0.2.0","url":"https://dl.test/first"})"
                                : R"({"version":"0.1.1","url":"https://dl.test/second"})");
    });
    ASSERT_TRUE (server.start());

    UpdateChecker checker (server.getBaseUrl(), downloadPage, "0.1.1");
    checker.checkForUpdateAsync();
    // The second check starts only once the first request is in, which ties request order to check
    // order.
    ASSERT_TRUE (test::waitFor ([&] { return server.getRequestCount() == 1; }, 5000));
    checker.checkForUpdateAsync();
    ASSERT_TRUE (test::waitFor ([&] { return server.getRequestCount() == 2; }, 5000));
    EXPECT_EQ (checker.getRunningCheckCount(), 2);

    auto letGo = [&] (int index, const char* expectedUrl)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            mayAnswer[index] = true;
        }
        // Both handlers may be waiting on this one condition with different indexes, so waking a
        // single one could pick the wrong one.
        released.notify_all();
        // Waiting until this reply is stored fixes the finishing order before the other is
        // released. The URL is compared because the second reply's version, 0.1.1, reads as blank.
        return test::waitFor ([&] { return checker.getUpdateUrl() == expectedUrl; }, checkEndsWithinMs);
    };

    if (firstFinishesLast)
    {
        ASSERT_TRUE (letGo (1, "https://dl.test/second"));
        ASSERT_TRUE (letGo (0, "https://dl.test/first"));
        ASSERT_TRUE (waitForChecksToEnd (checker));
        EXPECT_EQ (checker.getLatestVersion(), "0.2.0");
        EXPECT_EQ (checker.getUpdateUrl(), "https://dl.test/first");
    }
    else
    {
        ASSERT_TRUE (letGo (0, "https://dl.test/first"));
        EXPECT_EQ (checker.getLatestVersion(), "0.2.0");
        ASSERT_TRUE (letGo (1, "https://dl.test/second"));
        ASSERT_TRUE (waitForChecksToEnd (checker));
        EXPECT_EQ (checker.getLatestVersion(), "");
        EXPECT_EQ (checker.getUpdateUrl(), "https://dl.test/second");
    }
}

INSTANTIATE_TEST_SUITE_P (Orders, TwoChecks, ::testing::Values (true, false),
                          [] (const ::testing::TestParamInfo<bool>& testInfo) { return testInfo.param ? "FirstFinishesLast" : "SecondFinishesLast"; });

} // namespace
} // namespace korvalin
