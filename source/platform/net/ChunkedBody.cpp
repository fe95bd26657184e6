/*
 * Decodes chunked data as a state machine that consumes the receive buffer from its front. Each
 * decode() call runs one step, so the caller repeats it on made and brings more bytes on needMore.
 * The states cycle through size line, data and data end until a size of 0 leads to the trailers,
 * whose empty line sets finished.
 */
#include "platform/net/ChunkedBody.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

BodyProgress ChunkedBody::decode (std::string& received, std::vector<uint8_t>& body)
{
    switch (state)
    {
        case State::sizeLine:
            return readSizeLine (received);

        case State::data:
        {
            const auto progress = moveCountedBodyBytes (received, remaining, body);

            // A size of 0 never enters this state, so 0 here means this call took the chunk's last
            // bytes.
            if (remaining == 0)
                state = State::dataEnd;

            return progress;
        }

        case State::dataEnd:
            return readDataEnd (received);

        case State::trailers:
            return readTrailerLine (received);
    }

    return BodyProgress::broken;
}

BodyProgress ChunkedBody::readSizeLine (std::string& received)
{
    const auto end = received.find ("\r\n");

    if (end == std::string::npos)
        return received.size() > maxLineBytes ? BodyProgress::broken : BodyProgress::needMore;

    const auto digits = juce::String (received.substr (0, end)).upToFirstOccurrenceOf (";", false, false).trim();
    received.erase (0, end + 2);

    // Fifteen hex digits stay below 2^60, so the signed conversion cannot overflow. The line
    // "1a;x=1" leaves "1a", a chunk of 26 bytes.
    if (digits.isEmpty() || digits.length() > 15 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return BodyProgress::broken;

    remaining = static_cast<uint64_t> (digits.getHexValue64());
    state = remaining == 0 ? State::trailers : State::data;
    return BodyProgress::made;
}

BodyProgress ChunkedBody::readDataEnd (std::string& received)
{
    if (received.size() < 2)
        return BodyProgress::needMore;

    if (received.compare (0, 2, "\r\n") != 0)
        return BodyProgress::broken;

    received.erase (0, 2);
    state = State::sizeLine;
    return BodyProgress::made;
}

BodyProgress ChunkedBody::readTrailerLine (std::string& received)
{
    const auto end = received.find ("\r\n");

    if (end == std::string::npos)
        return received.size() > maxLineBytes ? BodyProgress::broken : BodyProgress::needMore;

    received.erase (0, end + 2);

    if (end == 0)
        finished = true;

    return BodyProgress::made;
}

} // namespace korvalin
