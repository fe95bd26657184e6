/*
 * Moves body bytes from the front of the receive buffer to the end of the decoded body, so that
 * the buffer then starts at the next undecoded byte.
 */
#include "platform/net/BodyBytes.h"

#include <algorithm>

namespace korvalin
{

void moveBodyBytes (std::string& received, size_t count, std::vector<uint8_t>& body)
{
    body.insert (body.end(), received.begin(), received.begin() + static_cast<std::ptrdiff_t> (count));
    received.erase (0, count);
}

BodyProgress moveCountedBodyBytes (std::string& received, uint64_t& remaining, std::vector<uint8_t>& body)
{
    if (received.empty())
        return BodyProgress::needMore;

    // With remaining at 10 and 4 bytes received, count is 4 and remaining drops to 6.
    const auto count = static_cast<size_t> (std::min<uint64_t> (remaining, received.size()));
    moveBodyBytes (received, count, body);
    remaining -= count;
    return BodyProgress::made;
}

} // namespace korvalin
