// Feeds arbitrary bytes as the bridge file to its readers: the channel count and the connection settings.
// Whatever the file holds, reading ends promptly without overflow, and what is read stays in range.
#include "FuzzUserHome.h"

#include "processor/files/BridgeFileChannelCount.h"
#include "processor/files/BridgeFileReading.h"
#include "processor/files/SavedBridgeSettings.h"

#include <cstdint>
#include <cstdlib>

namespace
{

void check (bool condition)
{
    if (! condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;

    static const auto file = korvalin::fuzz::useTemporaryUserHome().getChildFile ("bridge.json");
    check (file.replaceWithData (data, size));

    const auto saved = korvalin::readBridgeFileObject (file);
    check (saved.getDynamicObject() != nullptr);

    const auto count = korvalin::readBridgeFileChannelCount (file);
    const auto* ids = saved.getProperty ("channelIds", {}).getArray();
    check (count == (ids != nullptr ? ids->size() : 0));

    const auto settings = korvalin::readSavedBridgeSettings (saved);
    check (settings.channelCount >= 0 && settings.channelCount <= korvalin::maxChannels);
    check (settings.channelCount == juce::jmin (count, korvalin::maxChannels));
    return 0;
}
