#include "BridgeFileChannelCount.h"
#include "BridgeFileReading.h"

namespace korvalin
{

namespace
{
    int countChannelIds (const juce::File& file)
    {
        const auto channelIds = readBridgeFileObject (file).getProperty ("channelIds", {});

        if (const auto* ids = channelIds.getArray())
            return ids->size();

        return 0;
    }
}

int BridgeFileChannelCount::read (const juce::File& file)
{
    // Size and time are taken before the read, so a rewrite during the read shows as a change next time.
    const auto fullPath = file.getFullPathName();
    const std::filesystem::path location (fullPath.toStdString());
    std::error_code error;
    const auto fileSize = std::filesystem::file_size (location, error);
    const auto fileTime = error ? std::filesystem::file_time_type {} : std::filesystem::last_write_time (location, error);

    // A missing or unusual file is not remembered.
    if (error)
        return countChannelIds (file);

    const std::lock_guard<std::mutex> guard (lock);

    if (! known || fileSize != size || fileTime != modified || fullPath != path)
    {
        count = countChannelIds (file);
        path = fullPath;
        size = fileSize;
        modified = fileTime;
        known = true;
    }

    return count;
}

} // namespace korvalin
