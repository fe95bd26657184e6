#pragma once

namespace korvalin::platform
{

/** Range of timer periods the platform offers, in milliseconds. */
struct TimerCapabilities
{
    unsigned int periodMin = 0;
    unsigned int periodMax = 0;
};

/** The timer capabilities; false when they cannot be read. */
bool timeGetDevCaps (TimerCapabilities& capabilities) noexcept;

/** Asks for a timer resolution of `periodMs` for the calling process; false when refused. */
bool timeBeginPeriod (unsigned int periodMs) noexcept;

/** Ends a request made by timeBeginPeriod with the same period; false when none was made. */
bool timeEndPeriod (unsigned int periodMs) noexcept;

} // namespace korvalin::platform
