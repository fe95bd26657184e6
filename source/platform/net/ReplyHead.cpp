/*
 * Turns the text of a reply's head into a status and a rule for where the body ends. The status
 * line is read by fixed positions, then header lines are split at their first colon and two of
 * them are used. The framing is chosen last, as it depends on the status and both headers.
 */
#include "platform/net/ReplyHead.h"

#include <juce_core/juce_core.h>

#include <cctype>

namespace korvalin
{

namespace
{
    // The cast matters: isdigit() is undefined for negative char values.
    bool isDigit (char c) noexcept { return std::isdigit (static_cast<unsigned char> (c)) != 0; }
}

ReplyHead parseReplyHead (const std::string& head)
{
    ReplyHead reply;
    const auto firstLineEnd = head.find ("\r\n");
    const auto statusLine = head.substr (0, firstLineEnd);

    // "HTTP/x.y NNN reason"
    if (statusLine.size() >= 12 && statusLine.compare (0, 5, "HTTP/") == 0 && statusLine[8] == ' '
        && isDigit (statusLine[9]) && isDigit (statusLine[10]) && isDigit (statusLine[11])
        && (statusLine.size() == 12 || statusLine[12] == ' '))
    {
        // The checks above guarantee three digits, so stoi() cannot throw.
        reply.status = std::stoi (statusLine.substr (9, 3));
        reply.statusValid = true;
    }

    bool chunked = false;
    bool haveLength = false;
    size_t start = firstLineEnd == std::string::npos ? head.size() : firstLineEnd + 2;

    while (start < head.size())
    {
        auto end = head.find ("\r\n", start);
        if (end == std::string::npos)
            end = head.size();

        const juce::String line (head.substr (start, end - start));
        start = end + 2;

        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();

        if (name.equalsIgnoreCase ("Transfer-Encoding") && value.containsIgnoreCase ("chunked"))
            chunked = true;

        // Eighteen digits always fit a signed 64-bit number, so the conversion cannot overflow.
        if (name.equalsIgnoreCase ("Content-Length") && value.containsOnly ("0123456789") && value.length() <= 18)
        {
            haveLength = true;
            reply.contentLength = static_cast<uint64_t> (value.getLargeIntValue());
        }
    }

    // The status outranks the headers: a 304 with Content-Length: 500 still has no body. Chunked
    // coding in turn outranks a length.
    const bool noBody = reply.statusValid && ((reply.status >= 100 && reply.status < 200) || reply.status == 204 || reply.status == 304);

    if (noBody)
        reply.framing = BodyFraming::none;
    else if (chunked)
        reply.framing = BodyFraming::chunked;
    else if (haveLength)
        reply.framing = BodyFraming::length;
    else
        reply.framing = BodyFraming::untilClose;

    return reply;
}

} // namespace korvalin
