/*
 * Takes a VST3 plug-in through its life in a host: scan, instantiate, show the editor, close it
 * and release the instance. A failed load comes back as a null instance with the reason in error,
 * so callers check the instance first. The editor has to go before the instance it belongs to, an
 * order closeEditorAndRelease keeps.
 */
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

std::unique_ptr<juce::AudioProcessorEditor> showEditorOnScreen (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
{
    // createEditorIfNeeded hands back the active editor if there is one, so an earlier one must be
    // gone before this call, or two owners would hold it.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor != nullptr)
    {
        editor->setTopLeftPosition (topLeft);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    return editor;
}

double closeEditorAndRelease (std::unique_ptr<juce::AudioProcessorEditor>& editor, LoadedPlugin& loaded)
{
    // The clock starts after the editor has gone, so closing it is not part of the time returned.
    editor.reset();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    loaded.instance.reset();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

} // namespace korvalin::testing
