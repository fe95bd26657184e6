#include "platform/system/ThreadPriority.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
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

/** What a process may do to raise a thread's priority. */
enum class RaiseAbility
{
    privilege,   // CAP_SYS_NICE, as root has it
    niceLimit,   // no privilege, but an RLIMIT_NICE above 0
    none         // no privilege and RLIMIT_NICE 0, as a default account has
};

struct RaiseCase
{
    const char* name;
    RaiseAbility ability;
    ThreadPriorityLevel level;
};

void PrintTo (const RaiseCase& c, std::ostream* out) { *out << c.name; }

constexpr int weakestNiceness = 19;

struct RaiseOutcome
{
    bool arranged = false;         // the child could be given the ability of its case
    int allowedNiceness = 0;       // the lowest niceness that ability permits
    ThreadPriorityLevel level = ThreadPriorityLevel::unchanged;
    int niceness = 0;              // read back after the raise
};

bool holdsCapability (int capability)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    return syscall (SYS_capget, &header, data) == 0
        && (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool dropEveryCapability()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    return syscall (SYS_capset, &header, data) == 0;
}

/** RLIMIT_NICE for the case, 0 when none can be had: 30 where the hard limit can be raised that far,
    otherwise what the hard limit gives. */
rlim_t niceLimitFor (RaiseAbility ability)
{
    if (ability != RaiseAbility::niceLimit)
        return 0;

    const rlimit wide { 30, 30 };

    if (setrlimit (RLIMIT_NICE, &wide) == 0)
        return wide.rlim_cur;

    rlimit current {};
    return getrlimit (RLIMIT_NICE, &current) == 0 && current.rlim_max != RLIM_INFINITY ? current.rlim_max : 0;
}

/** In the forked child: only system calls, as the parent may have other threads. */
RaiseOutcome raiseWith (RaiseAbility ability)
{
    RaiseOutcome outcome;
    const auto self = static_cast<id_t> (syscall (SYS_gettid));

    // Every case starts at the weakest niceness, which any process may take.
    if (setpriority (PRIO_PROCESS, self, weakestNiceness) != 0)
        return outcome;

    if (ability == RaiseAbility::privilege)
    {
        if (! holdsCapability (CAP_SYS_NICE))
            return outcome;

        outcome.allowedNiceness = -20;
    }
    else
    {
        const auto niceLimit = niceLimitFor (ability);
        const rlimit limit { niceLimit, niceLimit };

        if ((ability == RaiseAbility::niceLimit) != (niceLimit > 0) || setrlimit (RLIMIT_NICE, &limit) != 0
            || ! dropEveryCapability() || holdsCapability (CAP_SYS_NICE))
            return outcome;

        // A limit of n permits a niceness down to 20 - n.
        outcome.allowedNiceness = std::max (-20, std::min (weakestNiceness, 20 - static_cast<int> (niceLimit)));
    }

    outcome.arranged = true;
    outcome.level = raiseCurrentThreadToHighestNormal();
    outcome.niceness = getpriority (PRIO_PROCESS, self);
    return outcome;
}

/** Runs the raise in a child process, so that what the case takes away stays out of the test process. */
RaiseOutcome raiseInChildWith (RaiseAbility ability)
{
    int ends[2] {};

    if (pipe (ends) != 0)
        return {};

    const auto child = fork();

    if (child == 0)
    {
        close (ends[0]);
        const auto outcome = raiseWith (ability);
        const auto written = write (ends[1], &outcome, sizeof (outcome));
        _exit (written == static_cast<ssize_t> (sizeof (outcome)) ? 0 : 1);
    }

    close (ends[1]);
    RaiseOutcome outcome;
    const auto got = child > 0 ? read (ends[0], &outcome, sizeof (outcome)) : -1;
    close (ends[0]);

    int status = 0;
    if (child > 0)
        waitpid (child, &status, 0);

    EXPECT_EQ (got, static_cast<ssize_t> (sizeof (outcome)));
    return got == static_cast<ssize_t> (sizeof (outcome)) ? outcome : RaiseOutcome {};
}

class ThreadPriorityRaise : public ::testing::TestWithParam<RaiseCase> {};

TEST_P (ThreadPriorityRaise, IsTriedAndReadBackWhateverTheProcessMayDo)
{
    const auto& c = GetParam();
    const auto outcome = raiseInChildWith (c.ability);

    if (! outcome.arranged)
        GTEST_SKIP() << "this process cannot be given the ability of the case: "
                     << (c.ability == RaiseAbility::privilege
                             ? "it lacks CAP_SYS_NICE (it does not run as root)"
                             : "its hard RLIMIT_NICE is 0 and it lacks CAP_SYS_RESOURCE to raise it");

    EXPECT_EQ (outcome.level, c.level);
    EXPECT_EQ (outcome.niceness, c.level == ThreadPriorityLevel::unchanged ? weakestNiceness : outcome.allowedNiceness)
        << "the best niceness allowed is " << outcome.allowedNiceness;
}

INSTANTIATE_TEST_SUITE_P (Abilities, ThreadPriorityRaise,
                          ::testing::Values (RaiseCase { "GrantedByPrivilege", RaiseAbility::privilege, ThreadPriorityLevel::highestNormal },
                                             RaiseCase { "GrantedWithinTheNiceLimit", RaiseAbility::niceLimit, ThreadPriorityLevel::highestNormal },
                                             RaiseCase { "RefusedWithoutEither", RaiseAbility::none, ThreadPriorityLevel::unchanged }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
} // namespace korvalin
