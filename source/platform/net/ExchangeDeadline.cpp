#include "platform/net/ExchangeDeadline.h"

#include <algorithm>

namespace korvalin
{

void ExchangeDeadline::start (int totalMs) noexcept
{
    if (totalMs > 0)
        end = Clock::now() + std::chrono::milliseconds (totalMs);
}

bool ExchangeDeadline::hasPassed() const noexcept
{
    return end.has_value() && Clock::now() >= *end;
}

// A wait that was cut and times out is the whole exchange's time-out.
int ExchangeDeadline::limitOfPhase (int phaseMs) noexcept
{
    lastWaitCut = false;

    if (! end.has_value())
        return phaseMs;

    const auto left = std::chrono::ceil<std::chrono::milliseconds> (*end - Clock::now()).count();

    if (left >= phaseMs)
        return phaseMs;

    lastWaitCut = true;
    return static_cast<int> (std::max<long long> (left, 0));
}

} // namespace korvalin
