/*
 * Parses a bridge file and replaces every failure with a fresh empty object, so callers can look
 * up properties without testing the result first.
 */
#include "BridgeFileReading.h"
#include "Utf8Text.h"

namespace korvalin
{

bool bridgeFileCounts (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

juce::var readBridgeFileObject (const juce::File& file)
{
    if (bridgeFileCounts (file))
    {
        auto parsed = juce::JSON::parse (loadFileAsWellFormedText (file));

        if (parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    return juce::var (new juce::DynamicObject());
}

} // namespace korvalin
