#include "processor/files/BridgeFileReading.h"
#include "engine/bridge/StrictJson.h"
#include "platform/system/RegularFileReading.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

bool bridgeFileCounts (const juce::File& file)
{
    return file != juce::File() && isRegularFile (file);
}

juce::var parseBridgeFileText (const juce::String& text)
{
    // The framework's reader recurses per level and overflows on long integers: only checked text reaches it.
    if (text.getNumBytesAsUTF8() <= BridgeFileLimits::maxBytes && isStrictJson (text, BridgeFileLimits::maxDepth))
    {
        juce::var parsed;

        if (juce::JSON::parse (text, parsed).wasOk() && parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    return juce::var (new juce::DynamicObject());
}

juce::var parseBridgeFileBytes (const void* data, size_t size)
{
    return parseBridgeFileText (textFromFileBytes (data, size, BridgeFileLimits::maxBytes));
}

juce::var readBridgeFileObject (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // A pipe or a device in the file's place would hold the reader until a writer came, or never end.
    if (! bridgeFileCounts (file) || ! readRegularFile (file, BridgeFileLimits::maxBytes, bytes))
        return juce::var (new juce::DynamicObject());

    return parseBridgeFileBytes (bytes.getData(), bytes.getSize());
}

} // namespace korvalin
