#include "platform/system/MultimediaTimer.h"

#include <atomic>

namespace korvalin::platform
{

// Linux sleeps are served by high-resolution timers with a slack of tens of microseconds, so every
// period from 1 ms up is already available: requests are counted so that they pair up as on a
// platform with a global timer resolution, and change nothing.
namespace
{
    constexpr unsigned int minimumPeriod = 1;
    constexpr unsigned int maximumPeriod = 1000000;
    std::atomic<int> activeRequests { 0 };
}

bool timeGetDevCaps (TimerCapabilities& capabilities) noexcept
{
    capabilities.periodMin = minimumPeriod;
    capabilities.periodMax = maximumPeriod;
    return true;
}

bool timeBeginPeriod (unsigned int periodMs) noexcept
{
    if (periodMs < minimumPeriod || periodMs > maximumPeriod)
        return false;

    activeRequests.fetch_add (1);
    return true;
}

bool timeEndPeriod (unsigned int periodMs) noexcept
{
    if (periodMs < minimumPeriod || periodMs > maximumPeriod)
        return false;

    int current = activeRequests.load();

    while (current > 0)
        if (activeRequests.compare_exchange_weak (current, current - 1))
            return true;

    return false;
}

} // namespace korvalin::platform
