#include "platform/net/HttpHost.h"

namespace korvalin
{

bool isUsableHost (const juce::String& host)
{
    if (host.isEmpty() || host.getNumBytesAsUTF8() > 253)
        return false;

    for (auto c : host)
        if (! (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80) && ! juce::String ("-._:[]").containsChar (c))
            return false;

    return true;
}

std::string hostHeaderValue (const juce::String& host, int port)
{
    auto value = host.toStdString();

    if (value.find (':') != std::string::npos && value.front() != '[')
        value = "[" + value + "]";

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
