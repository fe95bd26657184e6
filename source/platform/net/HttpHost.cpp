/*
 * Turns a host text into its Host header and lookup forms, the first built from the second so that
 * brackets already given are not doubled.
 */
#include "platform/net/HttpHost.h"

namespace korvalin
{

std::string hostHeaderValue (const juce::String& host, int port)
{
    auto value = addressForLookup (host);

    // On port 8443, fe80::1%2 becomes [fe80::1]:8443.
    if (value.find (':') != std::string::npos)
        value = "[" + value.substr (0, value.find ('%')) + "]";

    if (port != 443)
        value += ":" + std::to_string (port);

    return value;
}

std::string addressForLookup (const juce::String& host)
{
    if (host.startsWithChar ('[') && host.endsWithChar (']'))
        return host.substring (1, host.length() - 1).toStdString();

    return host.toStdString();
}

} // namespace korvalin
