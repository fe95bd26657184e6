#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The outcome of one pairing attempt. */
struct PairResult
{
    bool ok = false;
    juce::String username;   // application key: REST header and DTLS identity
    juce::String clientKey;  // hexadecimal DTLS pre-shared key, as the bridge sent it
    juce::String error;      // why pairing did not succeed; empty when ok
};

} // namespace korvalin
