#include "platform/system/ThreadPriority.h"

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

    // The lowest niceness RLIMIT_NICE allows (a limit of n permits a niceness of 20 - n).
    int bestAllowedNiceness() noexcept
    {
        rlimit limit {};

        if (getrlimit (RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return -20;

        const auto allowed = 20 - static_cast<long> (limit.rlim_cur);
        return allowed < -20 ? -20 : (allowed > 19 ? 19 : static_cast<int> (allowed));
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
    const int current = getpriority (PRIO_PROCESS, threadId);
    int wanted = bestAllowedNiceness();

    if (wanted >= current)
        return ThreadPriorityLevel::unchanged;

    // Privileges may still refuse the computed value: step towards the current niceness until one is taken.
    for (; wanted < current; ++wanted)
        if (setpriority (PRIO_PROCESS, threadId, wanted) == 0)
            return ThreadPriorityLevel::highestNormal;

    return ThreadPriorityLevel::unchanged;
}

} // namespace korvalin
