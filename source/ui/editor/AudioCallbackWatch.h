#pragma once

#include <cstdint>

namespace korvalin
{

/** Tells, from a count that the audio thread advances on every callback, whether the callbacks have stopped:
    the count has not moved for a second or more. */
class AudioCallbackWatch
{
public:
    static constexpr std::uint32_t quietMilliseconds = 1000;

    /** Takes the count as it stands at `nowMs` (a millisecond counter); true while it has stood still for
        `quietMilliseconds` or longer. The first look starts the clock, so it is false. */
    bool isQuiet (std::uint32_t count, std::uint32_t nowMs) noexcept;

private:
    bool seen = false;
    std::uint32_t lastCount = 0;
    std::uint32_t lastChangeMs = 0;
};

} // namespace korvalin
