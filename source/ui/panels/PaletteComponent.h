#pragma once

#include "ui/look/GradientTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>

namespace korvalin
{

class KorvalinSyncProcessor;

/** The palette dialog's content: one swatch per band, a colour selector for the selected band and a
    "Reset to brand defaults" button. Every colour change hands the processor a complete palette at once.
    Reads the processor's band layout and palette once, when it is built; message thread only. */
class PaletteComponent : public juce::Component,
                         public juce::ChangeListener
{
public:
    explicit PaletteComponent (KorvalinSyncProcessor& processorToEdit);
    ~PaletteComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Refills the colour per band from the processor's palette, the default table where it has none. */
    void reloadColours();

    /** Gives the processor an empty palette, so every band falls back to its default colour, and shows it. */
    void resetToBrandDefaults();

private:
    void selectBand (int band);

    KorvalinSyncProcessor& processor;
    int numBands = 0;
    juce::StringArray bandNames;
    std::uint32_t colours[16] {};
    juce::OwnedArray<juce::TextButton> swatches;
    juce::ColourSelector selector { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                    | juce::ColourSelector::showColourspace, 4 };
    juce::TextButton resetButton { "Reset to brand defaults" };
    int selectedBand = 0;
    const GradientTitle gradientTitle { "Palette", 18.0f, 16.0f, 28.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaletteComponent)
};

} // namespace korvalin
