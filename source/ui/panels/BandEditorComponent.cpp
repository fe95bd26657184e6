/*
 * Edits the crossover frequencies between bands and passes the result on as a complete layout. The
 * state is splitHz, where entry i is the border between band i and band i + 1 and only the first
 * bandCount - 1 entries count. Changing the count or resetting refills those entries and rebuilds
 * the sliders from them; moving a slider changes one entry in place. applyLayout then turns the
 * entries into adjoining bands.
 */
#include "ui/panels/BandEditorComponent.h"

#include "processor/KorvalinSyncProcessor.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/panels/DialogWheel.h"
#include "ui/spectrum/EvenBandLayout.h"

#include <cmath>

namespace korvalin
{

namespace
{
    constexpr int minBandCount = 2;
    constexpr double lowestHz = 20.0;
    constexpr double highestHz = 20000.0;

    // Puts 1000 Hz at the middle of the 20 Hz to 20 kHz track.
    const double splitSkew = std::log (0.5) / std::log ((1000.0 - lowestHz) / (highestHz - lowestHz));
}

BandEditorComponent::BandEditorComponent (KorvalinSyncProcessor& processorToEdit)
    : processor (processorToEdit)
{
    const auto& layout = processor.bandLayout;
    // A stored count below 2 opens as 2 and one above maxBands is cut to it. This affects only the
    // dialog; the processor keeps its own layout until the user changes something.
    bandCount = layout.count > 1 ? juce::jmin (static_cast<int> (layout.count), maxBands) : minBandCount;

    for (int i = 0; i < bandCount - 1; ++i)
        splitHz[i] = static_cast<double> (layout.bands[i].hiHz);

    titleLabel.setText ("BANDS", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (BrandColours::dimText));
    titleLabel.setFont (makeFont (11.0f, FontWeight::Bold));
    addAndMakeVisible (titleLabel);

    // Each item's id is the band count itself, so the selected id can be used directly as the
    // count.
    for (int n = minBandCount; n <= maxBands; ++n)
        countBox.addItem (juce::String (n), n);

    countBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (BrandColours::panel));
    countBox.setColour (juce::ComboBox::textColourId, juce::Colour (BrandColours::text));
    countBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x22ffffffu));
    // Selected silently: a notification is meant for user changes, and setBandCount would replace
    // the splits just loaded with evenly spaced ones.
    countBox.setSelectedId (bandCount, juce::dontSendNotification);
    countBox.onChange = [this] { setBandCount(); };
    addAndMakeVisible (countBox);

    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
    resetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (BrandColours::cyan));
    resetButton.onClick = [this] { resetToSixBands(); };
    addAndMakeVisible (resetButton);

    rebuildSliders();
    setSize (380, 524);
}

BandEditorComponent::~BandEditorComponent() = default;

void BandEditorComponent::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::backgroundTint), 0.0f, 0.0f,
                                             juce::Colour (BrandColours::windowBackground), width, height, false));
    g.fillAll();

    gradientTitle.paint (g);
}

void BandEditorComponent::resized()
{
    auto area = getLocalBounds().reduced (18);
    area.removeFromTop (40);

    auto titleRow = area.removeFromTop (28);
    titleLabel.setBounds (titleRow.removeFromLeft (60));
    countBox.setBounds (titleRow.removeFromLeft (80));
    area.removeFromTop (10);

    // The fixed dialog height has to hold the largest count. Twelve bands need 11 rows of 32
    // pixels, 352 in all, out of the 410 left below the title row, so 58 remain for the 30 pixel
    // reset button.
    for (int i = 0; i < splitSliders.size(); ++i)
    {
        auto row = area.removeFromTop (28);
        splitLabels.getUnchecked (i)->setBounds (row.removeFromLeft (72));
        splitSliders.getUnchecked (i)->setBounds (row);
        area.removeFromTop (4);
    }

    resetButton.setBounds (area.removeFromBottom (30).removeFromLeft (160));
}

void BandEditorComponent::rebuildSliders()
{
    // Clearing deletes the old sliders, so this must not be called from a slider's own callback.
    // The count box and the reset button lead here; dividerMoved does not.
    splitSliders.clear();
    splitLabels.clear();

    for (int i = 0; i < bandCount - 1; ++i)
    {
        auto* slider = splitSliders.add (std::make_unique<juce::Slider>());
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
        slider->setRange (lowestHz, highestHz, 1.0);
        // JUCE places a value at ((value - 20) / 19980) raised to the skew. For 1000 Hz the
        // fraction is about 0.049, and a skew of about 0.23 turns that into 0.5.
        slider->setSkewFactor (splitSkew);
        slider->setTextValueSuffix (" Hz");
        slider->setValue (splitHz[i], juce::dontSendNotification);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (BrandColours::dimText));
        // The index stays valid for the slider's whole life, because a new count replaces all
        // sliders rather than renumbering them.
        slider->onValueChange = [this, i] { dividerMoved (i); };
        // A new band count makes new sliders while the dialog is open, after it applied its wheel rule.
        leaveTheWheelToTheDialog (*slider);
        addAndMakeVisible (slider);

        auto* label = splitLabels.add (std::make_unique<juce::Label>());
        label->setText ("B" + juce::String (i + 1) + " | B" + juce::String (i + 2), juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, juce::Colour (BrandColours::text));
        label->setFont (makeFont (10.0f, FontWeight::Bold));
        addAndMakeVisible (label);
    }

    // The component keeps its size when the count changes, so nothing else would trigger a layout
    // of the new rows.
    resized();
}

void BandEditorComponent::applyLayout()
{
    // Starting from the default layout gives every field that is not set below a defined value.
    auto layout = makeDefaultBandConfig();
    layout.count = bandCount;

    auto lo = lowestHz;

    // Each band starts where the previous one ended, so there are no gaps: splits of 200 and 2000
    // give 20 to 200, 200 to 2000 and 2000 to 20000 Hz.
    for (int i = 0; i < bandCount; ++i)
    {
        const auto hi = i < bandCount - 1 ? splitHz[i] : highestHz;
        auto& band = layout.bands[i];
        band.loHz = static_cast<float> (lo);
        band.hiHz = static_cast<float> (hi);
        setLayoutBandName (band, i, bandCount);
        lo = hi;
    }

    processor.setBandConfig (layout);
}

void BandEditorComponent::setBandCount()
{
    // An empty selection has id 0 and is raised to the minimum of 2.
    bandCount = juce::jlimit (minBandCount, maxBands, countBox.getSelectedId());

    // Spaces the splits evenly by ratio and drops earlier edits. The range spans a factor of 1000,
    // so three bands get 20 * 10 = 200 Hz and 20 * 100 = 2000 Hz.
    for (int i = 0; i < bandCount - 1; ++i)
        splitHz[i] = lowestHz * std::pow (1000.0, static_cast<double> (i + 1) / static_cast<double> (bandCount));

    rebuildSliders();
    applyLayout();
}

void BandEditorComponent::resetToSixBands()
{
    const auto defaults = makeDefaultBandConfig();
    // The defaults go to the processor as they are, without passing through applyLayout, which
    // would rewrite their edges and names.
    processor.setBandConfig (defaults);

    bandCount = defaults.count;

    for (int i = 0; i < bandCount - 1; ++i)
        splitHz[i] = static_cast<double> (defaults.bands[i].hiHz);

    // Without notification, as setBandCount would overwrite the default splits with evenly spaced
    // ones.
    countBox.setSelectedId (bandCount, juce::dontSendNotification);
    rebuildSliders();
}

// Keeps a dragged divider at least 1 Hz away from its neighbours, or from the ends of the range
// for the outer ones. Between neighbours at 200 and 2000 Hz, a drag to 5000 is stored as 1999.
void BandEditorComponent::dividerMoved (int divider)
{
    auto* slider = splitSliders.getUnchecked (divider);
    const auto value = slider->getValue();
    const auto lo = divider > 0 ? splitHz[divider - 1] + 1.0 : lowestHz + 1.0;
    const auto hi = divider < bandCount - 2 ? splitHz[divider + 1] - 1.0 : highestHz - 1.0;

    // When the neighbours leave no room the two bounds cross; the lower one wins only below it.
    const auto split = value < lo ? lo : juce::jmin (value, hi);
    splitHz[divider] = split;
    // Shows the limited value on the slider; sending a notification would call this method again.
    slider->setValue (split, juce::dontSendNotification);
    applyLayout();
}

} // namespace korvalin
