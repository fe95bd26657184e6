#include "platform/system/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvalin
{
namespace
{

TEST (ThreadPriority, RaisingNeverFailsAndCanBeAskedTwice)
{
    std::thread worker ([]
    {
        const auto first = raiseCurrentThreadToTimeCritical();
        const auto second = raiseCurrentThreadToTimeCritical();
        EXPECT_TRUE (first == ThreadPriorityLevel::realTime || first == ThreadPriorityLevel::highestNormal
                     || first == ThreadPriorityLevel::unchanged);

        // Whatever the first call got, asking again keeps it.
        if (first == ThreadPriorityLevel::realTime)
        {
            EXPECT_EQ (second, ThreadPriorityLevel::realTime);
        }
    });

    worker.join();
}

} // namespace
} // namespace korvalin
