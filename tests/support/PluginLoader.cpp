#include "PluginLoader.h"

namespace korvalin::testing
{

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate, int blockSize)
{
    LoadedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        result.error = "no plug-in found in " + bundle.getFullPathName();
        return result;
    }

    result.description = *found.getFirst();
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, result.error);
    return result;
}

} // namespace korvalin::testing
