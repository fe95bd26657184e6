#include "BridgeFileReading.h"
#include "KorvalinSyncProcessor.h"
#include "ui/BridgeFile.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    /** The saved bridge as connection settings; credentials are turned into clear text. */
    BridgeSettings readSavedBridgeSettings (const juce::var& saved)
    {
        BridgeSettings settings;
        settings.bridgeIp = saved.getProperty ("bridgeIp", {}).toString();
        settings.username = readCredential (saved.getProperty ("username", {}).toString());
        settings.clientKey = readCredential (saved.getProperty ("clientKey", {}).toString());
        settings.entertainmentConfigId = saved.getProperty ("entertainmentConfigId", {}).toString();

        if (const auto* ids = saved.getProperty ("channelIds", {}).getArray())
        {
            settings.channelCount = std::min (ids->size(), maxChannels);

            // Ids outside 0..255 keep their low eight bits.
            for (int i = 0; i < settings.channelCount; ++i)
                settings.channelIds[i] = static_cast<uint8_t> (static_cast<juce::int64> (ids->getReference (i)) & 0xff);
        }

        return settings;
    }
}

bool KorvalinSyncProcessor::connectFromSavedBridge()
{
    // A missing file reads as an empty object, whose settings are not valid.
    const auto settings = readSavedBridgeSettings (readBridgeFileObject (getBridgeFile()));

    if (! settings.isValid())
        return false;

    bus->setBridgeSettings (settings);
    bus->startStream();
    return bus->isStreaming();
}

} // namespace korvalin
