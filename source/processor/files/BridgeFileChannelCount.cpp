/*
 * Counts the entries of the saved channel list as they stand, neither capped at maxChannels nor
 * checked as ids.
 */
#include "processor/files/BridgeFileChannelCount.h"
#include "processor/files/BridgeFileReading.h"

namespace korvalin
{

int readBridgeFileChannelCount (const juce::File& file)
{
    const auto saved = readBridgeFileObject (file);

    if (const auto* ids = saved.getProperty ("channelIds", {}).getArray())
        return ids->size();

    return 0;
}

} // namespace korvalin
