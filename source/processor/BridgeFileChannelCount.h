#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace korvalin
{

/** The length of the bridge file's channel list, read again only when the file's path, size or
    modification time differs from the last read, since another instance or process may rewrite it. */
class BridgeFileChannelCount
{
public:
    /** 0 when the file does not count, is not a JSON object or has no channel list. */
    int read (const juce::File& file);

private:
    std::mutex lock;
    bool known = false;
    juce::String path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified {};
    int count = 0;
};

} // namespace korvalin
