#include "ui/editor/AudioCallbackWatch.h"

namespace korvalin
{

bool AudioCallbackWatch::isQuiet (std::uint32_t count, std::uint32_t nowMs) noexcept
{
    if (! seen || count != lastCount)
    {
        seen = true;
        lastCount = count;
        lastChangeMs = nowMs;
        return false;
    }

    // Unsigned difference: right across a wrap of the counter.
    return nowMs - lastChangeMs >= quietMilliseconds;
}

} // namespace korvalin
