#include "platform/system/ThreadPriority.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

TEST (ThreadPriority, AHighestNormalPriorityIsNeverRealTimeAndLowersTheNicenessWhenGranted)
{
    std::thread worker ([]
    {
        const auto before = getpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid)));
        const auto level = raiseCurrentThreadToHighestNormal();
        const auto after = getpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid)));

        EXPECT_TRUE (level == ThreadPriorityLevel::highestNormal || level == ThreadPriorityLevel::unchanged);
        EXPECT_EQ (sched_getscheduler (0), SCHED_OTHER);

        if (level == ThreadPriorityLevel::highestNormal)
        {
            EXPECT_LT (after, before);
        }
        else
        {
            EXPECT_EQ (after, before);
        }

        // Asked again, it keeps what it got.
        raiseCurrentThreadToHighestNormal();
        EXPECT_EQ (getpriority (PRIO_PROCESS, static_cast<id_t> (syscall (SYS_gettid))), after);
    });

    worker.join();
}

} // namespace
} // namespace korvalin
