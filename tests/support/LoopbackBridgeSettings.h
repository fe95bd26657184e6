#pragma once

#include "engine/bridge/BridgeSettings.h"

namespace korvalin::test
{

/** Valid settings for a bridge on 127.0.0.1 with `channelCount` lights numbered from `firstChannelId`. */
inline BridgeSettings makeLoopbackBridgeSettings (int channelCount, int firstChannelId = 10)
{
    BridgeSettings settings;
    settings.bridgeIp = "127.0.0.1";
    settings.username = "user";
    settings.clientKey = "00ff";
    settings.entertainmentConfigId = "area";
    settings.channelCount = channelCount;
    for (int i = 0; i < maxChannels; ++i)
        settings.channelIds[i] = static_cast<uint8_t> (firstChannelId + i);
    return settings;
}

} // namespace korvalin::test
