/*
 * Pins how one time limit over a whole exchange shortens the limits of its single phases. The
 * deadline is started once, then asked before each wait, and it remembers whether the latest
 * answer was cut.
 */
#include "platform/net/ExchangeDeadline.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvalin;

namespace
{
TEST (ExchangeDeadline, WithoutATotalTimeOutEveryPhaseKeepsItsOwn)
{
    ExchangeDeadline deadline;
    // Zero means no total limit, so nothing is ever cut or passed.
    deadline.start (0);

    EXPECT_EQ (deadline.limitOfPhase (60000), 60000);
    EXPECT_FALSE (deadline.wasLastWaitCut());
    EXPECT_FALSE (deadline.hasPassed());
    EXPECT_FALSE (deadline.explainsTimeout());
}

TEST (ExchangeDeadline, APhaseShorterThanWhatIsLeftIsNotCut)
{
    ExchangeDeadline deadline;
    deadline.start (60000);

    EXPECT_EQ (deadline.limitOfPhase (1000), 1000);
    EXPECT_FALSE (deadline.wasLastWaitCut());
}

TEST (ExchangeDeadline, ALongerPhaseIsCutToWhatIsLeftAndItsTimeOutIsTheExchanges)
{
    ExchangeDeadline deadline;
    deadline.start (5000);

    const auto limit = deadline.limitOfPhase (60000);
    // Some time may have gone by since the start, so the test accepts a range instead of exactly
    // 5000.
    EXPECT_GT (limit, 0);
    EXPECT_LE (limit, 5000);
    EXPECT_TRUE (deadline.wasLastWaitCut());
    EXPECT_TRUE (deadline.explainsTimeout());

    EXPECT_EQ (deadline.limitOfPhase (10), 10);   // each wait is judged on its own
    EXPECT_FALSE (deadline.explainsTimeout());
}

TEST (ExchangeDeadline, OncePassedEveryWaitIsCutToNothing)
{
    ExchangeDeadline deadline;
    deadline.start (1);
    std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_TRUE (deadline.hasPassed());
    // Holds before any phase has asked for its limit, because the deadline itself has passed.
    EXPECT_TRUE (deadline.explainsTimeout());
    EXPECT_EQ (deadline.limitOfPhase (1000), 0);
    EXPECT_TRUE (deadline.wasLastWaitCut());
}
} // namespace
