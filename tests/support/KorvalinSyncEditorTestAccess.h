#pragma once

#include "MessageLoop.h"
#include "ScopedUserHome.h"
#include "processor/KorvalinSyncProcessor.h"
#include "ui/editor/KorvalinSyncEditor.h"

#include <memory>

namespace korvalin
{

/** Reaches the editor's children and the state that its refresh writes and its paint reads. */
struct KorvalinSyncEditorTestAccess
{
    explicit KorvalinSyncEditorTestAccess (KorvalinSyncEditor& editorToUse) : editor (editorToUse) {}

    AnalysisFrame& latestFrame() { return editor.latestFrame; }
    int& lightCount() { return editor.lightCount; }
    std::uint32_t (&swatchColours())[maxChannels] { return editor.swatchColours; }
    float (&swatchLevels())[maxChannels] { return editor.swatchLevels; }
    ChannelMap& channelMap() { return editor.editorChannelMap; }
    Palette& palette() { return editor.editorPalette; }

    SpectrumAnalyzerComponent& analyzer() { return editor.analyzer; }
    juce::Slider& sensitivitySlider() { return editor.sensitivitySlider; }
    juce::Slider& brightnessSlider() { return editor.brightnessSlider; }
    juce::Label& sensitivityLabel() { return editor.sensitivityLabel; }
    juce::Label& brightnessLabel() { return editor.brightnessLabel; }
    juce::Label& statusLabel() { return editor.statusLabel; }
    juce::ComboBox& effectBox() { return editor.effectBox; }
    juce::TextButton& connectButton() { return editor.connectButton; }
    juce::TextButton& setupButton() { return editor.setupButton; }
    juce::TextButton& channelsButton() { return editor.channelsButton; }
    juce::TextButton& tuneButton() { return editor.tuneButton; }
    juce::TextButton& sysAudioButton() { return editor.sysAudioButton; }
    juce::TextButton& helpButton() { return editor.helpButton; }
    juce::TooltipWindow& tooltipWindow() { return editor.tooltipWindow; }

    /** The dialogs the editor launched that are still open. */
    juce::Array<juce::DialogWindow*> openDialogs() const
    {
        juce::Array<juce::DialogWindow*> open;

        for (auto& dialog : editor.openDialogs)
            if (dialog != nullptr)
                open.add (dialog.getComponent());

        return open;
    }

    void gateChanged (int band, float gate) { editor.gateChanged (band, gate); }
    void bandsChanged (const BandConfig& layout) { editor.bandsChanged (layout); }

    KorvalinSyncEditor& editor;
};

/** A processor built as the given wrapper builds it, so its editor sees that wrapper type. */
inline std::unique_ptr<KorvalinSyncProcessor> makeProcessorFor (juce::AudioProcessor::WrapperType wrapper)
{
    // The same two calls the framework's plug-in and standalone wrappers make around creating the processor.
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<KorvalinSyncProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
    return processor;
}

namespace test
{

/** A processor built as the given wrapper builds it, with its editor open, in a user folder of its own. */
struct EditorUnderTest
{
    explicit EditorUnderTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
        : processor (makeProcessorFor (wrapper)),
          editor (std::make_unique<KorvalinSyncEditor> (*processor)),
          access (*editor)
    {
    }

    ~EditorUnderTest() { editor.reset(); }

    /** Runs the editor's periodic refresh `times` times, as its timer would. */
    void refresh (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->refreshFromProcessor();
    }

    /** Puts the editor on the display in a titled window of its own, as the standalone program's main
        window, and pumps messages until it shows; false when it never did. */
    bool showInWindowOfItsOwn()
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        return pumpUntil ([this] { return editor->isShowing(); });
    }

    ScopedUserHome home;
    std::unique_ptr<KorvalinSyncProcessor> processor;
    std::unique_ptr<KorvalinSyncEditor> editor;
    KorvalinSyncEditorTestAccess access;
};

} // namespace test
} // namespace korvalin
