#pragma once

#include <chrono>
#include <optional>

namespace korvalin
{

/** The end of a whole exchange when it has a total time-out, and each wait's limit cut to fit it: the phases
    keep their own time-outs, but none may wait past the end of the exchange. */
class ExchangeDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    /** The exchange may last totalMs from now; with 0 or less it has no end beyond its phases' own. */
    void start (int totalMs) noexcept;

    bool hasPassed() const noexcept;

    /** A phase's own time-out, cut to what is left of the exchange; remembers whether it was cut. */
    int limitOfPhase (int phaseMs) noexcept;

    /** Notes that the last wait ended because of the exchange's end, not its phase's. */
    void markLastWaitCut() noexcept { lastWaitCut = true; }

    bool wasLastWaitCut() const noexcept { return lastWaitCut; }

    /** Whether a time-out that just happened is the whole exchange's: its wait was cut to fit the end,
        or the end has passed. */
    bool explainsTimeout() const noexcept { return lastWaitCut || hasPassed(); }

private:
    std::optional<Clock::time_point> end;
    bool lastWaitCut = false;
};

} // namespace korvalin
