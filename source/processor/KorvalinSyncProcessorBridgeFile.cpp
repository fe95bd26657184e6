#include "KorvalinSyncProcessor.h"
#include "BridgeFileReading.h"
#include "ProductFolder.h"

namespace korvalin
{

juce::File KorvalinSyncProcessor::getBridgeFile()
{
    return korvalin::getBridgeFile();
}

int KorvalinSyncProcessor::getChannelCount() const
{
    const auto settings = bus->getBridgeSettings();

    if (settings.channelCount >= 1)
        return settings.channelCount;

    // Before any connection the file's own list counts, however long it is.
    const auto file = getBridgeFile();

    if (! bridgeFileCounts (file))
        return 0;

    const auto channelIds = readBridgeFileObject (file).getProperty ("channelIds", {});

    if (const auto* ids = channelIds.getArray())
        return ids->size();

    return 0;
}

} // namespace korvalin
