/*
 * Converts names between their escaped text form and the length-prefixed wire form, and compares
 * them. The parser builds text one label at a time with appendEscapedDnsLabel(); encodeDnsName()
 * undoes that escaping and enforces the length limits. dnsNamesEqual() compares the encoded forms,
 * so different spellings of the same name match.
 */
#include "platform/net/DnsName.h"

namespace korvalin
{

void appendEscapedDnsLabel (std::string& text, const uint8_t* label, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = label[i];

        if (c == '.' || c == '\\')
        {
            text += '\\';
            text += static_cast<char> (c);
        }
        else if (c < 0x20 || c == 0x7f)
        {
            // Always three digits, so a digit that follows in the label is not taken as part of
            // the escape: byte 7 becomes "\007". Bytes from 0x80 up pass through unchanged.
            text += '\\';
            text += static_cast<char> ('0' + c / 100);
            text += static_cast<char> ('0' + (c / 10) % 10);
            text += static_cast<char> ('0' + c % 10);
        }
        else
        {
            text += static_cast<char> (c);
        }
    }
}

std::optional<std::vector<uint8_t>> encodeDnsName (const std::string& text)
{
    std::vector<uint8_t> wire;

    // The root name has no labels, only the final zero.
    if (text.empty() || text == ".")
        return std::vector<uint8_t> { 0 };

    std::vector<uint8_t> label;
    size_t i = 0;

    auto closeLabel = [&]
    {
        // An empty label is refused, since its length byte of 0 would end the name early; this
        // rejects ".a" and "a..b".
        if (label.empty() || label.size() > maxDnsLabelLength)
            return false;

        wire.push_back (static_cast<uint8_t> (label.size()));
        wire.insert (wire.end(), label.begin(), label.end());
        label.clear();
        // The extra 1 leaves room for the final zero.
        return wire.size() + 1 <= maxDnsNameWireLength;
    };

    while (i < text.size())
    {
        const auto c = static_cast<uint8_t> (text[i]);

        if (c == '.')
        {
            if (! closeLabel())
                return std::nullopt;

            ++i;
            continue;
        }

        if (c == '\\')
        {
            if (i + 1 >= text.size())
                return std::nullopt;

            const auto isDigit = [&] (size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };

            // A digit after the backslash must begin a group of three: "\046" is byte 46, a dot
            // inside the label. Any other character stands for itself.
            if (isDigit (i + 1))
            {
                if (! (isDigit (i + 2) && isDigit (i + 3)))
                    return std::nullopt;

                const int value = (text[i + 1] - '0') * 100 + (text[i + 2] - '0') * 10 + (text[i + 3] - '0');

                if (value > 255)
                    return std::nullopt;

                label.push_back (static_cast<uint8_t> (value));
                i += 4;
            }
            else
            {
                label.push_back (static_cast<uint8_t> (text[i + 1]));
                i += 2;
            }
        }
        else
        {
            label.push_back (c);
            ++i;
        }

        // Checked at every byte, so an overlong label fails before it is read to its end.
        if (label.size() > maxDnsLabelLength)
            return std::nullopt;
    }

    // A name that ends in a dot has already closed its last label.
    if (! label.empty() && ! closeLabel())
        return std::nullopt;

    wire.push_back (0);
    return wire;
}

// Ignores ASCII case and a final dot, so "Host.local." equals "host.local". A name that cannot be
// encoded equals nothing, not even itself.
bool dnsNamesEqual (const std::string& a, const std::string& b)
{
    const auto wireA = encodeDnsName (a);
    const auto wireB = encodeDnsName (b);

    if (! wireA || ! wireB || wireA->size() != wireB->size())
        return false;

    // Length bytes are at most 63, below every letter, so folding every byte is safe.
    const auto fold = [] (uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t> (c + ('a' - 'A')) : c; };

    for (size_t i = 0; i < wireA->size(); ++i)
        if (fold ((*wireA)[i]) != fold ((*wireB)[i]))
            return false;

    return true;
}

} // namespace korvalin
