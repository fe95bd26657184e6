#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvalin::testing
{

/** Loads a VST3 bundle the way a host does: scan the file, then instantiate its first plug-in. */
struct LoadedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

LoadedPlugin loadVst3 (const juce::File& bundle, double sampleRate = 44100.0, int blockSize = 512);

} // namespace korvalin::testing
