#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace korvalin
{

/** The value of a request's Host header: an IPv6 address in brackets and without its zone, which only
    this computer can read, the port only when it is not 443. */
std::string hostHeaderValue (const juce::String& host, int port);

/** The host as a name lookup takes it: an IPv6 address without its brackets. */
std::string addressForLookup (const juce::String& host);

} // namespace korvalin
