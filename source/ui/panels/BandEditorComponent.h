#pragma once

#include "ui/look/GradientTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

class KorvalinSyncProcessor;

/** The band layout dialog's content: the number of bands (2 to 12) and one slider per crossover frequency.
    Every change hands a complete layout to the processor at once; "Reset to 6-band" restores the default
    six bands. Reads the processor's layout once, when it is built; message thread only. */
class BandEditorComponent : public juce::Component
{
public:
    explicit BandEditorComponent (KorvalinSyncProcessor& processorToEdit);
    ~BandEditorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildSliders();
    void applyLayout();
    void setBandCount();
    void resetToSixBands();
    void dividerMoved (int divider);

    KorvalinSyncProcessor& processor;
    int bandCount = 2;
    double splitHz[16] {};

    juce::Label titleLabel;
    juce::ComboBox countBox;
    juce::OwnedArray<juce::Slider> splitSliders;
    juce::OwnedArray<juce::Label> splitLabels;
    juce::TextButton resetButton { "Reset to 6-band" };
    const GradientTitle gradientTitle { "Band Layout", 18.0f, 18.0f, 30.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEditorComponent)
};

} // namespace korvalin
