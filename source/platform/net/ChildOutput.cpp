/*
 * Reads a pipe to its end in blocks, alternating a cancellable wait with a single read. The
 * deadline is a fixed point in time, so each wait gets just what is left of it.
 */
#include "platform/net/ChildOutput.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace korvalin
{

namespace
{
    int remainingMs (std::chrono::steady_clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
}

ChildOutput collectChildOutput (int descriptor, std::chrono::steady_clock::time_point deadline, const CancelSignal* stop,
                                size_t maxBytes, std::string& output)
{
    for (;;)
    {
        switch (waitForDescriptor (descriptor, false, remainingMs (deadline), stop))
        {
            case DescriptorWait::cancelled: return ChildOutput::cancelled;
            case DescriptorWait::timedOut:  return ChildOutput::timedOut;
            case DescriptorWait::failed:    return ChildOutput::failed;
            case DescriptorWait::ready:     break;
        }

        char buffer[4096];
        const auto count = ::read (descriptor, buffer, sizeof (buffer));

        if (count == 0)
            return ChildOutput::complete;

        if (count < 0)
        {
            // Nothing was read but the pipe is still good, so go back to the wait.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;

            return ChildOutput::failed;
        }

        // Beyond the limit bytes are still read but dropped, so the child does not block on a full
        // pipe. With maxBytes 10 and 8 held, a block of 5 adds 2.
        if (output.size() < maxBytes)
            output.append (buffer, std::min (static_cast<size_t> (count), maxBytes - output.size()));
    }
}

} // namespace korvalin
