#include "platform/net/CancelSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace korvalin
{
namespace
{

/** Whether the signal's descriptor polls readable now. */
bool descriptorIsReadable (const CancelSignal& signal)
{
    pollfd watched { signal.getDescriptor(), POLLIN, 0 };
    return ::poll (&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

/** A pipe whose read end never becomes readable while the test runs. */
struct QuietPipe
{
    QuietPipe() { EXPECT_EQ (::pipe (ends), 0); }
    ~QuietPipe() { ::close (ends[0]); ::close (ends[1]); }
    int ends[2] { -1, -1 };
};

TEST (CancelSignal, EndsAWaitAtOnceUntilReset)
{
    CancelSignal stop;
    QuietPipe pipe;
    ASSERT_GE (stop.getDescriptor(), 0);

    EXPECT_EQ (waitForDescriptor (pipe.ends[0], false, 0, &stop), DescriptorWait::timedOut);

    std::thread canceller ([&stop] { stop.cancel(); });
    EXPECT_EQ (waitForDescriptor (pipe.ends[0], false, 10000, &stop), DescriptorWait::cancelled);
    canceller.join();
    EXPECT_EQ (waitForDescriptor (pipe.ends[0], false, 10000, &stop), DescriptorWait::cancelled);

    stop.reset();
    EXPECT_FALSE (stop.isCancelled());
    EXPECT_FALSE (descriptorIsReadable (stop));
    EXPECT_EQ (waitForDescriptor (pipe.ends[0], false, 30, &stop), DescriptorWait::timedOut);
}

// Cancel and reset racing on two threads, round after round: after each round the descriptor is readable
// exactly when the signal is cancelled. A readable descriptor with the flag clear would wake every wait at
// once without ending it.
TEST (CancelSignal, CancelRacingResetKeepsTheDescriptorAndTheFlagTogether)
{
    CancelSignal stop;
    ASSERT_GE (stop.getDescriptor(), 0);
    constexpr int rounds = 50000;
    std::atomic<int> round { 0 }, done { 0 };

    const auto racer = [&] (bool cancels)
    {
        for (int r = 1; r <= rounds; ++r)
        {
            while (round.load() < r)
                std::this_thread::yield();

            if (cancels)
                stop.cancel();
            else
                stop.reset();

            ++done;
        }
    };

    std::thread canceller (racer, true), resetter (racer, false);
    int inconsistentRounds = 0;

    for (int r = 1; r <= rounds; ++r)
    {
        round = r;

        while (done.load() < 2 * r)
            std::this_thread::yield();

        if (descriptorIsReadable (stop) != stop.isCancelled())
            ++inconsistentRounds;

        stop.cancel();
        stop.reset();
    }

    canceller.join();
    resetter.join();
    EXPECT_EQ (inconsistentRounds, 0);
}

} // namespace
} // namespace korvalin
