#pragma once

#include "platform/system/DisplayEventDrain.h"
#include "records/AnalysisFrame.h"
#include "records/ChannelMap.h"
#include "records/Palette.h"
#include "ui/editor/AudioCallbackWatch.h"
#include "ui/look/CachedText.h"
#include "ui/look/GradientTitle.h"
#include "ui/look/KorvalinLookAndFeel.h"
#include "ui/spectrum/SpectrumAnalyzerComponent.h"
#include "ui/update/SharedUpdateChecker.h"
#include "ui/update/UpdateNotice.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvalin
{

class KorvalinSyncProcessor;

/** The main window of both deliverables: header with tempo and beat dot, section row, light-output strip,
    spectrum view, sensitivity and brightness sliders, and the button row with the status line. It refreshes
    itself on every vertical blank of its display and opens the bridge setup, channel routing and tuning
    dialogs, which it closes when it goes. Message thread only. */
class KorvalinSyncEditor : public juce::AudioProcessorEditor
{
public:
    explicit KorvalinSyncEditor (KorvalinSyncProcessor& processorToEdit);
    ~KorvalinSyncEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Newest frame into the spectrum view, the slow re-read every 16th call, swatches, status line and
        button captions, then a repaint. Called by the vertical-blank attachment. */
    void refreshFromProcessor();

    /** How long the hint of a Connect without a usable bridge file stays in the status line. */
    static constexpr juce::uint32 connectHintMilliseconds = 6000;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setupCaptionLabel (juce::Label& label, const juce::String& text);
    void setupTextButton (juce::TextButton& button, std::uint32_t textColour, std::function<void()> onClick);

    // Click handlers and the spectrum view's callbacks.
    void connectClicked();
    void sysAudioClicked();
    void bandsChanged (const BandConfig& layout);
    void gateChanged (int band, float gate);
    void openBridgeSetup();
    void openChannelRouting();
    void openTuning();
    void openSupportPage();
    void launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content);

    // Parts of the refresh.
    void rereadSlowSettings();
    bool showMergedLights();
    void showLocalPreview();
    void updateStatusLine();
    void updateButtonCaptions();

    void repaintChangedAreas();

    // Parts of paint, and the areas they draw in.
    void paintBackground (juce::Graphics& g);
    void paintStaticChrome (juce::Graphics& g, int width, int height, int content) const;
    void paintTempo (juce::Graphics& g, int width, int height);
    void paintSectionRow (juce::Graphics& g, int height, int content);
    void paintLightStrip (juce::Graphics& g, int height, int content) const;
    bool isStrobeMarkerShown() const noexcept;
    juce::Rectangle<int> tempoArea() const noexcept;
    juce::Rectangle<int> sectionRowArea() const noexcept;
    juce::Rectangle<int> lightStripArea() const noexcept;

    // What the tempo, the section row and the light strip showed when they were last asked to be drawn.
    struct TempoShown
    {
        double bpm = -1.0;
        bool playing = false;
        float pulse = -1.0f;
    };

    struct SectionShown
    {
        int section = -1;
        bool strobe = false;
        float intensity = -1.0f;
        bool boundary = false;
    };

    TempoShown tempoShown() const noexcept;
    SectionShown sectionShown() const noexcept;

    KorvalinSyncProcessor& processor;
    KorvalinLookAndFeel lookAndFeel;
    SpectrumAnalyzerComponent analyzer;
    juce::Slider sensitivitySlider, brightnessSlider;
    std::unique_ptr<SliderAttachment> sensitivityAttachment, brightnessAttachment;
    juce::Label sensitivityLabel, brightnessLabel, statusLabel;
    juce::ComboBox effectBox;
    std::unique_ptr<ComboBoxAttachment> effectAttachment;
    std::unique_ptr<ButtonAttachment> autoGateAttachment;

    std::atomic<float>* masterBrightnessValue = nullptr;
    std::atomic<float>* brightnessFloorValue = nullptr;
    std::atomic<float>* punchValue = nullptr;
    std::atomic<float>* effectModeValue = nullptr;
    std::atomic<float>* autoStrobeValue = nullptr;
    std::atomic<float>* strobeThresholdValue = nullptr;
    std::atomic<float>* dynamicsValue = nullptr;
    std::atomic<float>* bandEffectValues[maxBands] {};
    std::atomic<float>* bandThreshValues[maxBands] {};

    juce::TextButton connectButton { "Connect" }, setupButton { "Setup" }, channelsButton { "Channels" },
                     tuneButton { "Tune" }, sysAudioButton { "Sys Audio" }, helpButton { "?" };
    juce::TooltipWindow tooltipWindow { this };
    // The first editor of the process starts the process's one update check.
    UpdateNotice updateNotice { SharedUpdateChecker::startCheckOnce() };

    AnalysisFrame latestFrame = initAnalysisFrame();
    ChannelMap editorChannelMap;
    Palette editorPalette;
    std::uint32_t swatchColours[maxChannels] {};
    float swatchLevels[maxChannels] {};
    int lightCount = 0;
    int refreshCountdown = 0;
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> openDialogs;
    const GradientTitle gradientTitle { "Korvalin Sync", 26.0f, 18.0f, 36.0f };

    // While the Connect hint shows: the millisecond counter at which the refresh may replace it, else 0.
    juce::uint32 connectHintUntil = 0;

    // The background gradient with the title, subtitle, strip caption and the spectrum view's panel and grid,
    // drawn once per size and pixel scale.
    juce::Image backgroundImage;
    float backgroundScale = 0.0f;
    juce::Rectangle<int> backgroundAnalyzerBounds;

    // Texts that the live areas draw again on every refresh, mostly unchanged.
    CachedText tempoValueText, tempoCaptionText, sectionNameText, strobeText;

    TempoShown lastTempo;
    SectionShown lastSection;
    int lastLightCount = -1;
    std::uint32_t lastSwatchColours[maxChannels] {};
    float lastSwatchLevels[maxChannels] {};

    // Set while a refresh found the editor out of sight; the next one in sight repaints everything.
    bool missedRefreshes = false;

    // Whether the processor is being called at all, looked at by the slow re-read.
    AudioCallbackWatch audioCallbackWatch;
    bool noAudioCallbacks = false;

    // Input that the display library has read but the framework has not been told of reaches the editor still.
    juce::SharedResourcePointer<DisplayEventDrain> displayEventDrain;

    juce::VBlankAttachment vblankAttachment { this, [this] { refreshFromProcessor(); } };

    friend struct KorvalinSyncEditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvalinSyncEditor)
};

} // namespace korvalin
