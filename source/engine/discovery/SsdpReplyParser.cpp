/*
 * Turns the raw bytes of one SSDP reply into a BridgeInfo, or into nothing when no bridge marker
 * occurs. The text is cut at its first zero byte, checked for the markers, and then searched for
 * the location and id headers without regard to case. The sender's address is the starting value,
 * which a usable LOCATION host replaces. The helpers work on views into the caller's buffer; the
 * returned strings are copies, so the buffer can be reused afterwards.
 */
#include "engine/discovery/SsdpReplyParser.h"

#include "engine/discovery/UsableBridgeAddress.h"

#include <string>
#include <string_view>

namespace korvalin
{

namespace
{
constexpr std::string_view bridgeMarker = "IpBridge";
constexpr std::string_view bridgeIdMarker = "hue-bridgeid";
constexpr std::string_view bridgeIdHeader = "hue-bridgeid:";
constexpr std::string_view locationHeader = "LOCATION:";
constexpr std::string_view lineEnd = "\r\n";

// Changes ASCII letters only and ignores the locale, so other bytes compare as they are.
char toLowerAscii (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char> (c + ('a' - 'A')) : c;
}

size_t findIgnoringCase (std::string_view text, std::string_view pattern, size_t from = 0) noexcept
{
    if (pattern.size() > text.size())
        return std::string_view::npos;

    // The bound keeps text[i + k] inside the text, and also ends the search at once when `from`
    // lies too near the end or past it.
    for (size_t i = from; i + pattern.size() <= text.size(); ++i)
    {
        size_t k = 0;

        while (k < pattern.size() && toLowerAscii (text[i + k]) == toLowerAscii (pattern[k]))
            ++k;

        if (k == pattern.size())
            return i;
    }

    return std::string_view::npos;
}

std::string_view trimmed (std::string_view text) noexcept
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of (blanks);

    if (first == std::string_view::npos)
        return {};

    // The second search cannot fail, as a character that is not blank was found above.
    return text.substr (first, text.find_last_not_of (blanks) - first + 1);
}

// Header values are bytes from the network: sequences that are not UTF-8 become U+FFFD instead
// of reaching juce::String, which expects valid text.
juce::String textFromUtf8 (std::string_view bytes)
{
    juce::String text;
    text.preallocateBytes (bytes.size() + 1);

    size_t i = 0;

    while (i < bytes.size())
    {
        const auto lead = static_cast<unsigned char> (bytes[i]);
        int length = 0;
        uint32_t codePoint = 0, smallest = 0;

        // Continuation bytes (80 to bf) and the leads c0, c1 and f5 to ff match no branch; length
        // stays 0 and the byte counts as invalid. For e2 82 ac the lead gives length 3 and value
        // 2; the loop below makes that 0x82, then 0x20ac, the euro sign.
        if (lead < 0x80)          { length = 1; codePoint = lead; }
        else if (lead >= 0xc2 && lead <= 0xdf) { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }

        bool valid = length > 0 && i + static_cast<size_t> (length) <= bytes.size();

        for (int k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char> (bytes[i + static_cast<size_t> (k)]);
            valid = (next & 0xc0u) == 0x80u;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // `smallest` rejects values written with more bytes than they need: e0 80 af decodes to
        // 0x2f, below 0x800. Surrogates and values above 0x10ffff are no characters either.
        valid = valid && codePoint >= smallest && codePoint <= 0x10ffff && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);

        if (valid)
        {
            text += static_cast<juce::juce_wchar> (codePoint);
            i += static_cast<size_t> (length);
        }
        else
        {
            text += static_cast<juce::juce_wchar> (0xfffd);
            // Skips one byte only, so that a good character after a broken sequence survives: e2
            // 82 41 becomes two U+FFFD and then "A".
            ++i;
        }
    }

    return text;
}

// The text from a marker's end up to the CR LF after it, or to the end.
std::string_view restOfLine (std::string_view text, size_t from) noexcept
{
    const auto end = text.find (lineEnd, from);
    return text.substr (from, end == std::string_view::npos ? std::string_view::npos : end - from);
}
} // namespace

std::optional<BridgeInfo> parseSsdpReply (const char* bytes, size_t size, const juce::String& senderIp)
{
    if (bytes == nullptr)
        return std::nullopt;

    std::string_view reply (bytes, size);
    // Without a zero byte, find gives npos and substr keeps the whole reply.
    reply = reply.substr (0, reply.find ('\0'));

    if (findIgnoringCase (reply, bridgeMarker) == std::string_view::npos
        && findIgnoringCase (reply, bridgeIdMarker) == std::string_view::npos)
        return std::nullopt;

    BridgeInfo bridge;
    bridge.ip = senderIp;

    if (const auto location = findIgnoringCase (reply, locationHeader); location != std::string_view::npos)
    {
        // The line still starts with the header name, which does no harm because the host is taken
        // from after "://". There, "host:80/description.xml" is cut at the colon to "host";
        // without a port, the slash ends it. With no "://" the host is empty, fails the check
        // below, and the sender's address stays.
        const auto line = restOfLine (reply, location);
        const auto scheme = line.find ("://");
        auto host = scheme == std::string_view::npos ? std::string_view() : line.substr (scheme + 3);
        host = host.substr (0, host.find (':'));
        host = host.substr (0, host.find ('/'));
        const std::string hostText (trimmed (host));

        // The host goes into requests to the bridge, so only a plain address a bridge can have may
        // replace the sender's.
        if (isUsableBridgeAddress (juce::String (hostText)))
            bridge.ip = juce::String (hostText);
    }

    // The marker test above accepts the name without its colon, so a reply can pass as a bridge
    // and still have no id header; the id is then empty.
    if (const auto header = findIgnoringCase (reply, bridgeIdHeader); header != std::string_view::npos)
        bridge.id = textFromUtf8 (trimmed (restOfLine (reply, header + bridgeIdHeader.size())));

    return bridge;
}

} // namespace korvalin
