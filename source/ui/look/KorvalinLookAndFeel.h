#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin
{

/** The editor's look: the dark scheme with every text in the embedded Space Grotesk family and horizontal
    sliders drawn as a gradient track with a glowing thumb. The dialogs do not install it. */
class KorvalinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KorvalinLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override;

    // The framework draws these texts with fonts that only its process-wide default look and feel resolves,
    // which inside a host is not this one; they are drawn here with the embedded faces instead.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
};

} // namespace korvalin
