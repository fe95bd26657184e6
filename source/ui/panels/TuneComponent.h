#pragma once

#include "processor/KorvalinSyncProcessor.h"
#include "ui/look/GradientTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace korvalin
{

/** The content of the Tune dialog: presets, the feel sliders, the effect toggles and one gain slider and
    effect selector per band of the layout the processor had when the panel was built. Every slider, toggle
    and band selector is bound to its parameter; the panel lives on the message thread only. */
class TuneComponent : public juce::Component
{
public:
    explicit TuneComponent (KorvalinSyncProcessor& processorToEdit);
    ~TuneComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A label and a linear slider with its text box on the right, bound to one parameter. */
    struct SliderRow
    {
        juce::Label label;
        juce::Slider slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

        ~SliderRow() { attachment.reset(); }
    };

private:
    void setUpSliderRow (SliderRow& row, const juce::String& text, const juce::String& parameterId,
                         const juce::String& tooltip);
    void setUpToggle (juce::ToggleButton& toggle, const juce::String& parameterId, const juce::String& tooltip,
                      std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment);
    void setUpCardTitle (juce::Label& title, const juce::String& text);

    void refreshPresetList();
    void loadSelectedPreset();
    void askForPresetNameAndSave();
    void showSavedPreset (const juce::String& typedName);
    void deleteSelectedPreset();
    void openPaletteDialog();
    void openBandLayoutDialog();
    void launchDialog (std::unique_ptr<juce::Component> content, const juce::String& title);

    juce::TooltipWindow tooltipWindow { this, 500 };
    KorvalinSyncProcessor& processor;
    juce::StringArray bandNames;

    juce::Label presetTitle, feelTitle, effectsTitle, perBandTitle;
    juce::Label hintLabel;
    juce::ComboBox presetBox;
    juce::TextButton saveButton { "Save" }, deleteButton { "Del" }, coloursButton { "Colours" }, bandsButton { "Bands" };
    SliderRow floorRow, punchRow, reactivityRow, dynamicsRow, strobeRow;
    std::vector<std::unique_ptr<SliderRow>> bandGainRows;
    std::vector<std::unique_ptr<juce::ComboBox>> bandEffectBoxes;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> bandEffectAttachments;
    juce::ToggleButton colorRotateToggle { "Color rotate" }, dropFlashToggle { "Drop flash" },
                       autoStrobeToggle { "Auto strobe" }, roamCalmToggle { "Calm roaming" },
                       hueBreathToggle { "Hue breath" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> colorRotateAttachment, dropFlashAttachment,
                                                                       autoStrobeAttachment, roamCalmAttachment,
                                                                       hueBreathAttachment;
    std::array<juce::Rectangle<int>, 4> cardBounds;

    // Windows this panel opened; closed with it, so none outlives the editor that opened the Tune dialog.
    juce::Component::SafePointer<juce::AlertWindow> saveWindow;
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> openDialogs;
    const GradientTitle gradientTitle { "Tune", 22.0f, 20.0f, 36.0f };

    friend struct TuneComponentTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneComponent)
};

} // namespace korvalin
