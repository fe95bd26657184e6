#pragma once

#include "engine/bus/KorvalinBus.h"
#include "processor/analysis/BandStage.h"
#include "processor/analysis/NoveltyDetector.h"
#include "processor/analysis/SectionClassifier.h"
#include "processor/analysis/SpectrumStage.h"
#include "processor/analysis/TempoTracker.h"
#include "processor/analysis/TransientDetector.h"
#include "processor/capture/SystemAudioCapture.h"
#include "records/AnalysisFrame.h"
#include "records/BandConfig.h"
#include "records/ChannelMap.h"
#include "records/Palette.h"
#include "records/TripleBuffer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace korvalin
{

/** The audio processor of both deliverables: passes audio through and turns it into analysis frames. */
class KorvalinSyncProcessor : public juce::AudioProcessor
{
public:
    KorvalinSyncProcessor();
    ~KorvalinSyncProcessor() override;

    const juce::String getName() const override { return "Korvalin Sync"; }
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void setSystemAudioEnabled (bool enabled);
    void identifyChannel (int channel);
    void disconnectBridge();

    // The three string properties of the saved tree: band layout, channel map and palette.
    void applyBandConfigFromState();
    void applyChannelMapFromState();
    void applyPaletteFromState();
    void setBandConfig (const BandConfig& layout);
    ChannelMap getChannelMap() const;
    void setChannelMap (const ChannelMap& map);
    Palette getPalette() const;
    void setPalette (const Palette& palette);

    // Presets: the whole saved tree as an XML file per name in the product folder.
    static juce::File getPresetsFolder();
    /** Fails, with one line saying why, when no file can bear the name, the settings would not load back
        from the file as they are saved, or the file could not be written. */
    juce::Result savePreset (const juce::String& name);
    bool loadPreset (const juce::String& name);
    void deletePreset (const juce::String& name);
    bool presetExists (const juce::String& name) const;
    juce::StringArray listPresets() const;

    // The bridge file and the number of entertainment channels known.
    static juce::File getBridgeFile();
    int getChannelCount() const;

    /** Reads the bridge file, hands its settings to the bus and starts the stream; true when streaming. */
    bool connectFromSavedBridge();

    juce::AudioProcessorValueTreeState parameters;

private:
    struct RawHandles
    {
        std::atomic<float>* sensitivity = nullptr;
        std::atomic<float>* masterBrightness = nullptr;
        std::atomic<float>* zoneStart = nullptr;
        std::atomic<float>* zoneCount = nullptr;
        std::atomic<float>* mergePolicy = nullptr;
        std::atomic<float>* brightnessFloor = nullptr;
        std::atomic<float>* punch = nullptr;
        std::atomic<float>* aggressiveness = nullptr;
        std::atomic<float>* effectMode = nullptr;
        std::atomic<float>* optColorRotate = nullptr;
        std::atomic<float>* optDropFlash = nullptr;
        std::atomic<float>* optAutoStrobe = nullptr;
        std::atomic<float>* optRoamCalm = nullptr;
        std::atomic<float>* optHueBreath = nullptr;
        std::atomic<float>* strobeThreshold = nullptr;
        std::atomic<float>* optTempoTrack = nullptr;
        std::atomic<float>* dynamics = nullptr;
        std::atomic<float>* bandGain[maxBands] {};
        std::atomic<float>* bandEffect[maxBands] {};
        std::atomic<float>* bandThresh[maxBands] {};
    };

    void bindParameterHandles();

    /** Takes a saved tree whose root is "PARAMS" (any case) and re-applies the three properties. */
    bool replaceStateFrom (const juce::XmlElement& xml);

    RawHandles handles;

public:
    std::shared_ptr<KorvalinBus> bus;
    InstanceSlot* slot = nullptr;
    std::unique_ptr<SystemAudioCapture> systemCapture;
    std::atomic<bool> systemAudioEnabled { false };

    /** Advanced by every processBlock call (the audio thread is its only writer), so that the editor can
        tell when no audio device calls the processor at all. */
    std::atomic<std::uint32_t> processBlockCount { 0 };

private:
    std::vector<float> stagingBuffer;
    double sampleRate = 48000.0;

    // Analysis (KorvalinSyncProcessorAnalysis.cpp).
    static constexpr int ringSize = SpectrumStage::fftSize;
    static constexpr int hopSize = 512;
    static constexpr int stagingSize = 16384;

    void resetAnalysis (double newSampleRate);
    void readHostPosition() noexcept;
    void pickUpBandLayout() noexcept;
    void findActiveBandBins() noexcept;
    void mirrorLightParameters (InstanceSlot& target) const noexcept;
    template <typename InputSample>
    void analyseInput (int numSamples, InputSample inputSample) noexcept;
    void runFrameStage() noexcept;
    void publishFrame (const AnalysisFrame& frame) noexcept;

    float sampleRing[ringSize] {};
    int ringPos = 0;
    int hopCount = 0;
    SpectrumStage spectrumStage;
    TransientDetector transientDetector;
    BandStage bandStage;
    TempoTracker tempoTracker;
    SectionClassifier sectionClassifier;
    NoveltyDetector noveltyDetector;
    bool transientPending = false;
    int silentFrames = 0;
    int silenceLimit = 4;
    float loudShort = 0.0f, loudLong = 0.0f, loudShortCoef = 0.0f, loudLongCoef = 0.0f;
    float dropEnv = 0.0f, dropDecay = 0.0f;
    bool hostPositionValid = false, hostPlaying = false;
    double hostBpm = 120.0, hostPpq = 0.0;

    friend struct AnalysisTestAccess;

public:
    BandConfig bandLayout = makeDefaultBandConfig();
    TripleBuffer<BandConfig> bandLayoutBuffer { makeDefaultBandConfig() };

private:
    BandConfig activeBands = makeDefaultBandConfig();
    SpectrumStage::BandBins activeBins[maxBands] {};  // activeBands' edges as bins, found when they change
    bool bandsChanged = false;

public:
    TripleBuffer<AnalysisFrame> frameBuffer { initAnalysisFrame() };

private:
    int frameCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvalinSyncProcessor)
};

} // namespace korvalin
