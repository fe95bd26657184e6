#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace korvalin
{

/** Whether a text can name a server: a name or a numeric address, IPv6 with or without its brackets,
    of ASCII letters, digits, dots, hyphens, underscores, colons and brackets, at most 253 bytes. */
bool isUsableHost (const juce::String& host);

/** The value of a request's Host header: an IPv6 address in brackets, the port only when it is not 443. */
std::string hostHeaderValue (const juce::String& host, int port);

/** The host as a name lookup takes it: an IPv6 address without its brackets. */
std::string addressForLookup (const juce::String& host);

} // namespace korvalin
