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

/** Opens the instance's editor in a window of its own with its top left corner at the given point of the
    screen, as a host shows it; null when the plug-in has no editor. */
std::unique_ptr<juce::AudioProcessorEditor> showEditorOnScreen (juce::AudioPluginInstance& instance, juce::Point<int> topLeft);

/** Closes the editor as a host does, then releases the instance and with it the module: the milliseconds
    the release took. */
double closeEditorAndRelease (std::unique_ptr<juce::AudioProcessorEditor>& editor, LoadedPlugin& loaded);

} // namespace korvalin::testing
