#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFileChannelCount.h"
#include "processor/files/ProductFolder.h"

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
    return readBridgeFileChannelCount (getBridgeFile());
}

} // namespace korvalin
