/*
 * Sends a buffer in pieces and, when the socket takes no more, waits for room in 20 ms slices,
 * checking the running flag between them.
 */
#include "SocketWriting.h"

#include <cerrno>

namespace korvalin::test
{

size_t writeAllToSocket (juce::StreamingSocket& socket, const void* data, size_t size,
                         const std::atomic<bool>& running, int timeoutMs)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    auto lastProgress = juce::Time::getMillisecondCounter();

    while (written < size && running)
    {
        // At most 1 MiB at a time, which also keeps the count within the int that write() takes.
        const auto piece = static_cast<int> (std::min<size_t> (size - written, 1 << 20));
        const int count = socket.write (bytes + written, piece);

        if (count > 0)
        {
            written += static_cast<size_t> (count);
            // Every accepted piece restarts the time-out, so a slow client may take far longer
            // than timeoutMs in total.
            lastProgress = juce::Time::getMillisecondCounter();
            continue;
        }

        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break;

        // The unsigned difference stays right when the millisecond counter wraps round to 0.
        if (juce::Time::getMillisecondCounter() - lastProgress >= static_cast<juce::uint32> (timeoutMs))
            break;

        if (socket.waitUntilReady (false, 20) < 0)
            break;
    }

    return written;
}

} // namespace korvalin::test
