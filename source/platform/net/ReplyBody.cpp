/*
 * Decodes a reply's body in steps, following the framing its head gave. decode() moves received
 * bytes into a buffer, takeReady() copies them out and advances an offset, and the next decode()
 * erases what was taken. A body that lasts until the close ends only through finishAtPeerClose().
 */
#include "platform/net/ReplyBody.h"

#include <algorithm>
#include <cstring>

namespace korvalin
{

// A body known to be empty, such as one with Content-Length: 0, is finished from the start, so no
// reader waits for bytes that will not come.
ReplyBody::ReplyBody (const ReplyHead& head)
    : framing (head.framing),
      remaining (head.contentLength),
      finished (head.framing == BodyFraming::none || (head.framing == BodyFraming::length && head.contentLength == 0))
{
}

BodyProgress ReplyBody::decode (std::string& received)
{
    // Everything handed out so far can go before more arrives.
    ready.erase (ready.begin(), ready.begin() + static_cast<std::ptrdiff_t> (readyOffset));
    readyOffset = 0;

    switch (framing)
    {
        case BodyFraming::none:
            finished = true;
            return BodyProgress::made;

        case BodyFraming::untilClose:
            if (received.empty())
                return BodyProgress::needMore;

            moveBodyBytes (received, received.size(), ready);
            return BodyProgress::made;

        case BodyFraming::length:
        {
            const auto progress = moveCountedBodyBytes (received, remaining, ready);

            if (progress == BodyProgress::made)
                finished = remaining == 0;

            return progress;
        }

        case BodyFraming::chunked:
        {
            const auto progress = chunks.decode (received, ready);
            finished = chunks.isFinished();
            return progress;
        }
    }

    // Reached only if framing holds no listed value, as every case returns.
    return BodyProgress::broken;
}

bool ReplyBody::finishAtPeerClose() noexcept
{
    if (framing != BodyFraming::untilClose)
        return false;

    finished = true;
    return true;
}

size_t ReplyBody::takeReady (void* destination, size_t maxBytes) noexcept
{
    const auto count = std::min (readyCount(), maxBytes);

    // With nothing to copy, either pointer may be null, which memcpy does not allow even for zero
    // bytes.
    if (count > 0)
    {
        std::memcpy (destination, ready.data() + readyOffset, count);
        readyOffset += count;
    }

    return count;
}

} // namespace korvalin
