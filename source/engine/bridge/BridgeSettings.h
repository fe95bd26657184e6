#pragma once

#include "records/ChannelMap.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace korvalin
{

/** Everything needed to reach one entertainment area of a bridge. */
struct BridgeSettings
{
    juce::String bridgeIp;
    juce::String username;               // application key: REST header and DTLS identity
    juce::String clientKey;              // DTLS pre-shared key, hexadecimal
    juce::String entertainmentConfigId;
    int channelCount = 0;
    uint8_t channelIds[maxChannels] {};  // HueStream channel id of each light, in the area's order

    /** The four texts are non-empty and 1 <= channelCount <= 64. */
    bool isValid() const noexcept;
};

} // namespace korvalin
