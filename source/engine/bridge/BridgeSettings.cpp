/*
 * Accepts settings only when each text is filled and the channel count fits the id array.
 */
#include "engine/bridge/BridgeSettings.h"

namespace korvalin
{

bool BridgeSettings::isValid() const noexcept
{
    return bridgeIp.isNotEmpty() && username.isNotEmpty() && clientKey.isNotEmpty()
        && entertainmentConfigId.isNotEmpty() && channelCount >= 1 && channelCount <= maxChannels;
}

} // namespace korvalin
