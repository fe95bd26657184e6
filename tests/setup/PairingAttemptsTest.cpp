#include "support/FakeBridgeFixture.h"
#include "ui/setup/PairingAttempts.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin
{
namespace
{

TEST (LinkButtonRefusal, IsToldByEitherPhraseInAnyLetterCase)
{
    // Either phrase is enough by itself: the third row lacks "not pressed" and the fourth lacks
    // "link". The space counts too, so "linkbutton" is no refusal.
    const std::pair<const char*, bool> cases[] = {
        { "link button not pressed", true },
        { "LINK BUTTON NOT PRESSED", true },
        { "Press the Link Button", true },
        { "button Not Pressed", true },
        { "linkbutton", false },
        { "unauthorized user", false },
        { "connection refused", false },
        { "", false },
    };

    for (const auto& [error, refusal] : cases)
        EXPECT_EQ (isLinkButtonRefusal (error), refusal) << error;
}

class PairingAttempts : public test::FakeBridgeFixture
{
protected:
    struct Outcome
    {
        std::vector<int> countdown;
        std::vector<PairResult> results;
    };

    Outcome run (int attempts, const std::function<bool()>& keepGoing = [] { return true; })
    {
        // The callbacks write into this local by reference, which works because the attempts have
        // ended by the time the call returns.
        Outcome outcome;
        runPairingAttempts ("127.0.0.1", { attempts, 1 }, keepGoing,
                            [&outcome] (int secondsLeft) { outcome.countdown.push_back (secondsLeft); },
                            [&outcome] (const PairResult& result) { outcome.results.push_back (result); });
        return outcome;
    }

    int pairRequests() const
    {
        int count = 0;
        for (const auto& request : bridge.getRequests())
            count += request.path == "/api" ? 1 : 0;
        return count;
    }
};

TEST_F (PairingAttempts, ThirtyRefusalsCountDownAndThenTimeOut)
{
    const auto outcome = run (30);

    std::vector<int> expected;
    for (int n = 30; n >= 1; --n)
        expected.push_back (n);

    EXPECT_EQ (outcome.countdown, expected);
    ASSERT_EQ (outcome.results.size(), 1u);
    EXPECT_FALSE (outcome.results[0].ok);
    EXPECT_TRUE (outcome.results[0].username.isEmpty());
    EXPECT_TRUE (outcome.results[0].clientKey.isEmpty());
    EXPECT_EQ (outcome.results[0].error, "timed out - link button was not pressed");
    EXPECT_EQ (pairRequests(), 30);
}

TEST_F (PairingAttempts, SucceedsOnTheAttemptAfterThePress)
{
    int asked = 0;
    const auto outcome = run (30, [&]
    {
        // The loop asks once before each attempt. Two refusals give 30 and 29, and the press made
        // at the third asking lets the third attempt succeed.
        if (++asked == 3)
            bridge.setLinkButtonPressed (true);
        return true;
    });

    EXPECT_EQ (outcome.countdown, (std::vector<int> { 30, 29 }));
    ASSERT_EQ (outcome.results.size(), 1u);
    EXPECT_TRUE (outcome.results[0].ok);
    EXPECT_EQ (outcome.results[0].username, bridge.getApplicationKey());
    EXPECT_EQ (outcome.results[0].clientKey, bridge.getClientKey());
}

TEST_F (PairingAttempts, EndsWithoutAResultOnceToldToStop)
{
    int asked = 0;
    const auto outcome = run (30, [&asked] { return ++asked <= 3; });

    EXPECT_EQ (outcome.countdown, (std::vector<int> { 30, 29, 28 }));
    EXPECT_TRUE (outcome.results.empty());
    EXPECT_EQ (pairRequests(), 3);
}

TEST_F (PairingAttempts, OtherErrorsEndAtOnce)
{
    bridge.setResponder ([] (const test::HttpExchange&)
    {
        return test::FakeHttpsServer::makeResponse (200, "[{\"error\":{\"type\":7,\"address\":\"\",\"description\":\"invalid value\"}}]");
    });

    auto outcome = run (30);
    // The countdown follows a refusal, so an error of another kind leaves it empty.
    EXPECT_TRUE (outcome.countdown.empty());
    ASSERT_EQ (outcome.results.size(), 1u);
    EXPECT_EQ (outcome.results[0].error, "invalid value");

    bridge.setResponder ([] (const test::HttpExchange&)
    {
        return test::FakeHttpsServer::makeResponse (200, "[{\"error\":{\"type\":101,\"address\":\"\",\"description\":\"Link Button Not Pressed\"}}]");
    });

    outcome = run (2);
    EXPECT_EQ (outcome.countdown, (std::vector<int> { 2, 1 }));
}

} // namespace
} // namespace korvalin
