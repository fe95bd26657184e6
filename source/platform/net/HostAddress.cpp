#include "platform/net/HostAddress.h"

#include <algorithm>

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace korvalin
{

namespace
{
    // The longest name the name service takes.
    constexpr size_t maxHostBytes = 253;

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool isNameCharacter (char c) noexcept
    {
        return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_';
    }

    HostReading refused (std::string why)
    {
        return { HostForm::refused, {}, std::move (why) };
    }

    // Four parts of decimal digits, one of them zero-padded: the form a person reads as decimal and the
    // C library as octal.
    bool hasZeroPaddedPart (const std::string& text)
    {
        int parts = 0;
        bool padded = false;
        size_t start = 0;

        for (;;)
        {
            const auto end = std::min (text.find ('.', start), text.size());
            const auto part = text.substr (start, end - start);

            if (part.empty() || ! std::all_of (part.begin(), part.end(), isDigit))
                return false;

            padded = padded || (part.size() > 1 && part.front() == '0');
            ++parts;

            if (end == text.size())
                return parts == 4 && padded;

            start = end + 1;
        }
    }

    // The zone must name an interface, or give its number, the way the socket layer reads it when it dials.
    HostReading readIpv6 (const std::string& text)
    {
        const auto zoneStart = text.find ('%');
        in6_addr parsed {};

        if (::inet_pton (AF_INET6, text.substr (0, zoneStart).c_str(), &parsed) != 1)
            return refused ("not an IPv6 address");

        if (zoneStart != std::string::npos)
        {
            const auto zone = text.substr (zoneStart + 1);

            if (zone.empty() || ! std::all_of (zone.begin(), zone.end(), isNameCharacter))
                return refused ("not an IPv6 zone after the %");

            addrinfo hints {};
            hints.ai_family = AF_INET6;
            hints.ai_flags = AI_NUMERICHOST;
            addrinfo* list = nullptr;

            // The socket layer takes an interface's name only for a link-local address, its number for any.
            if (::getaddrinfo (text.c_str(), nullptr, &hints, &list) != 0)
                return refused (::if_nametoindex (zone.c_str()) != 0 ? "a zone by name goes only with a link-local address"
                                                                    : "no network interface " + zone);

            ::freeaddrinfo (list);
        }

        return { HostForm::ipv6, text, {} };
    }
}

bool isDottedIpv4Address (const std::string& text)
{
    int parts = 0;
    size_t i = 0;

    while (parts < 4)
    {
        size_t digits = 0;
        int value = 0;

        while (i < text.size() && isDigit (text[i]) && digits < 4)
        {
            value = value * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }

        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[i - digits] == '0'))
            return false;

        ++parts;

        if (parts < 4)
        {
            if (i >= text.size() || text[i] != '.')
                return false;

            ++i;
        }
    }

    return i == text.size();
}

HostReading readHost (const std::string& text)
{
    if (text.empty())
        return refused ({});

    if (text.size() > maxHostBytes)
        return refused ({});

    if (text.front() == '[' || text.back() == ']')
    {
        if (text.size() < 2 || text.front() != '[' || text.back() != ']')
            return refused ("a bracket without its pair");

        return readIpv6 (text.substr (1, text.size() - 2));
    }

    if (text.find_first_of (":%") != std::string::npos)
        return readIpv6 (text);

    if (! std::all_of (text.begin(), text.end(), isNameCharacter))
        return refused ({});

    // What the C library would dial as a number, in any of its forms, is read as an address and never
    // looked up: the lookup would take those forms too.
    in_addr legacy {};
    const bool numberForm = std::all_of (text.begin(), text.end(), [] (char c) { return isDigit (c) || c == '.'; })
                         || ::inet_aton (text.c_str(), &legacy) != 0;

    if (! numberForm)
        return { HostForm::name, text, {} };

    if (isDottedIpv4Address (text))
        return { HostForm::ipv4, text, {} };

    return refused (hasZeroPaddedPart (text) ? "an IPv4 address is written without leading zeros"
                                             : "an IPv4 address is four decimal numbers from 0 to 255");
}

} // namespace korvalin
