#include "platform/system/ThreadPriority.h"

#include <cerrno>
#include <initializer_list>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvalin
{

namespace
{
    bool trySchedulingPolicy (int policy) noexcept
    {
        const int top = sched_get_priority_max (policy);

        if (top < 0)
            return false;

        sched_param param {};
        param.sched_priority = top;
        return pthread_setschedparam (pthread_self(), policy, &param) == 0;
    }

    constexpr int strongestNiceness = -20;

    // The lowest niceness RLIMIT_NICE allows without privilege (a limit of n permits a niceness of 20 - n).
    int bestNicenessWithinLimit() noexcept
    {
        rlimit limit {};

        if (getrlimit (RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return strongestNiceness;

        const auto allowed = 20 - static_cast<long> (limit.rlim_cur);
        return allowed < strongestNiceness ? strongestNiceness : (allowed > 19 ? 19 : static_cast<int> (allowed));
    }

    // getpriority may return -1 as a niceness, so only errno tells a failure.
    bool readNiceness (id_t threadId, int& niceness) noexcept
    {
        errno = 0;
        niceness = getpriority (PRIO_PROCESS, threadId);
        return errno == 0;
    }
}

ThreadPriorityLevel raiseCurrentThreadToTimeCritical() noexcept
{
    if (trySchedulingPolicy (SCHED_FIFO) || trySchedulingPolicy (SCHED_RR))
        return ThreadPriorityLevel::realTime;

    return raiseCurrentThreadToHighestNormal();
}

ThreadPriorityLevel raiseCurrentThreadToHighestNormal() noexcept
{
    // On Linux the niceness belongs to the thread (its kernel task id), not to the whole process.
    const auto threadId = static_cast<id_t> (syscall (SYS_gettid));
    int before = 0;

    if (! readNiceness (threadId, before))
        return ThreadPriorityLevel::unchanged;

    // No limit tells whether the process may raise beyond RLIMIT_NICE (root, CAP_SYS_NICE): the strongest
    // niceness is asked for first, and where that is refused, the best the limit allows.
    for (const int wanted : { strongestNiceness, bestNicenessWithinLimit() })
        if (wanted < before && setpriority (PRIO_PROCESS, threadId, wanted) == 0)
            break;

    int after = before;
    return readNiceness (threadId, after) && after < before ? ThreadPriorityLevel::highestNormal
                                                            : ThreadPriorityLevel::unchanged;
}

} // namespace korvalin
