#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvalin
{

class KorvalinSyncProcessor;

/** Chooses, for each light of the entertainment area, the band that drives it, and flashes a light so the
    user can find it in the room. Every change is written straight to the processor's channel map.
    Message thread only. */
class ChannelMatrixComponent : public juce::Component
{
public:
    /** The scrolling rows: one band selector and one "Test" button per channel. */
    class Content : public juce::Component
    {
    public:
        Content (KorvalinSyncProcessor& processorToUse, int numChannels, int numBands);
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** Reads every row into a channel map (at most 64 entries) and hands it to the processor. */
        void applyChannelMapFromCombos();

        int getNumRows() const noexcept { return channelCount; }
        int getNumBands() const noexcept { return bandCount; }
        juce::ComboBox& getBandSelector (int row) { return *bandSelectors.getUnchecked (row); }
        juce::TextButton& getTestButton (int row) { return *testButtons.getUnchecked (row); }

    private:
        friend class ChannelMatrixComponent;

        KorvalinSyncProcessor& processor;
        int channelCount = 0;
        int bandCount = 0;
        juce::OwnedArray<juce::ComboBox> bandSelectors;
        juce::OwnedArray<juce::TextButton> testButtons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    explicit ChannelMatrixComponent (KorvalinSyncProcessor& processorToUse);
    ~ChannelMatrixComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Spreads the bands evenly over the rows (rows past the 64th get "Off") and stores the result. */
    void resetToSpread();

    int getChannelCount() const noexcept { return channelCount; }

    /** The rows, or nullptr when there was no channel at construction. */
    Content* getContent() const noexcept { return content.get(); }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getInfoLabel() noexcept { return infoLabel; }

private:
    KorvalinSyncProcessor& processor;
    juce::Viewport viewport;
    std::unique_ptr<Content> content;
    juce::TextButton resetButton { "Reset to spread" };
    juce::Label titleLabel;
    juce::Label infoLabel;
    int channelCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelMatrixComponent)
};

} // namespace korvalin
