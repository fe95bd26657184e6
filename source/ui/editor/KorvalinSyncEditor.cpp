/*
 * Builds the editor's controls, ties them to the processor's parameters and lays them out. The
 * constructor sets the look and feel, then wires the spectrum view, sliders, effect box and
 * buttons, and sizes the window last, because a change of size runs resized(). That method cuts
 * one rectangle down from both ends and leaves gaps for the header, section row and light strip,
 * which paint() draws at fixed coordinates; a row height changed here must change there too. The
 * destructor closes the dialogs before it lets go of the look and feel.
 */
#include "ui/editor/KorvalinSyncEditor.h"

#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "ui/editor/StatusLineFit.h"
#include "ui/editor/SupportPage.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

#include <algorithm>

namespace korvalin
{

KorvalinSyncEditor::KorvalinSyncEditor (KorvalinSyncProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit)
{
    namespace id = ParameterIds;
    auto& tree = processor.parameters;

    setLookAndFeel (&lookAndFeel);
    // Set on the tooltip window itself too, so its texts never fall back to the process-wide look and feel.
    tooltipWindow.setLookAndFeel (&lookAndFeel);

    // Loaded before onBandsChanged is set, so handing over the processor's own layout cannot come
    // back through bandsChanged() as if the user had edited it.
    analyzer.setBandConfig (processor.bandLayout);
    analyzer.setPalette (processor.getPalette());
    analyzer.onBandsChanged = [this] (const BandConfig& layout) { bandsChanged (layout); };
    analyzer.setStaticLayerPaintedByOwner (true);   // into the editor's background image
    autoGateAttachment = std::make_unique<ButtonAttachment> (tree, id::optAutoGate, analyzer.autoToggle);
    addAndMakeVisible (analyzer);

    for (auto* slider : { &sensitivitySlider, &brightnessSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (*slider);
    }

    // An attachment takes range and value from its parameter, so none is set on the sliders. The
    // attachments are declared after the controls they listen to and are therefore destroyed
    // first.
    sensitivityAttachment = std::make_unique<SliderAttachment> (tree, id::sensitivity, sensitivitySlider);
    brightnessAttachment = std::make_unique<SliderAttachment> (tree, id::masterBrightness, brightnessSlider);

    // These point at atomics owned by the parameter tree, which spares the refresh a lookup by ID.
    // An unknown ID gives null, which isStrobeMarkerShown() checks for.
    masterBrightnessValue = tree.getRawParameterValue (id::masterBrightness);
    brightnessFloorValue = tree.getRawParameterValue (id::brightnessFloor);
    punchValue = tree.getRawParameterValue (id::punch);
    effectModeValue = tree.getRawParameterValue (id::effectMode);
    autoStrobeValue = tree.getRawParameterValue (id::optAutoStrobe);
    strobeThresholdValue = tree.getRawParameterValue (id::strobeThreshold);
    dynamicsValue = tree.getRawParameterValue (id::dynamics);

    for (int band = 0; band < maxBands; ++band)
    {
        bandEffectValues[band] = tree.getRawParameterValue (id::bandEffect (band));
        bandThreshValues[band] = tree.getRawParameterValue (id::bandThresh (band));
    }

    analyzer.onGateChanged = [this] (int band, float gate) { gateChanged (band, gate); };

    // IDs start at 1 because a combo box keeps 0 for no selection. The items must be in place
    // before the attachment is made, since it picks the entry from the item count: with four items
    // a normalised value of 1/3 selects the second, "Pulse".
    effectBox.addItemList ({ "Direct", "Pulse", "Strobe", "Wave" }, 1);
    effectBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (BrandColours::panel));
    effectBox.setColour (juce::ComboBox::textColourId, juce::Colour (BrandColours::text));
    effectBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x22ffffffu));
    addAndMakeVisible (effectBox);
    effectAttachment = std::make_unique<ComboBoxAttachment> (tree, id::effectMode, effectBox);

    setupCaptionLabel (sensitivityLabel, "SENSITIVITY");
    setupCaptionLabel (brightnessLabel, "BRIGHTNESS");
    setupCaptionLabel (statusLabel, "idle");
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    showStatusLine (statusLabel, "idle");

    setupTextButton (connectButton, BrandColours::cyan, [this] { connectClicked(); });
    setupTextButton (setupButton, BrandColours::violet, [this] { openBridgeSetup(); });
    setupTextButton (channelsButton, BrandColours::green, [this] { openChannelRouting(); });
    setupTextButton (tuneButton, BrandColours::orange, [this] { openTuning(); });
    setupTextButton (sysAudioButton, BrandColours::dimText, [this] { sysAudioClicked(); });
    setupTextButton (helpButton, BrandColours::cyan, [this] { openSupportPage(); });

    sysAudioButton.setTooltip ("Analyse whatever this computer is playing (Spotify, a browser, a DJ app) instead of "
                               "the audio input. It follows the system's default output device - switch outputs "
                               "and capture re-opens on the new one automatically.");
    helpButton.setTooltip ("Help & support - opens " + juce::String (supportPageUrl));
    // Added without being shown, unlike the controls above.
    addChildComponent (updateNotice);

    // Only the standalone program can capture the computer's own output; a host feeds the plug-in its track.
    sysAudioButton.setVisible (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    // The background covers every pixel, so nothing behind the editor needs painting.
    setOpaque (true);
    // resized() asks whether sysAudioButton is visible, so that has to be settled before the size
    // is set.
    setResizable (true, true);
    setResizeLimits (560, 440, 1200, 1000);
    setSize (680, 560);
}

KorvalinSyncEditor::~KorvalinSyncEditor()
{
    // The dialogs' panels use the processor; none may outlive the editor that opened it.
    for (auto& dialog : openDialogs)
        delete dialog.getComponent();

    // A dialog closed earlier has already turned its safe pointer null, and deleting null does
    // nothing.
    openDialogs.clear();
    // The base component outlives the lookAndFeel member, so the pointers to it are cleared while
    // it still exists.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void KorvalinSyncEditor::setupCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (BrandColours::dimText));
    label.setFont (makeFont (10.0f, Bold));
    addAndMakeVisible (label);
}

void KorvalinSyncEditor::setupTextButton (juce::TextButton& button, std::uint32_t textColour,
                                          std::function<void()> onClick)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void KorvalinSyncEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // An 18 px margin on each side: a width of 680 leaves 644.
    const int content = std::max (width - 36, 0);

    juce::Rectangle<int> area (18, 0, content, height);

    area.removeFromTop (std::min (height, 72));   // header, painted
    // At width 680 this is x 420 to 524, which ends 20 px before the tempo text starts at 544.
    updateNotice.setBounds (width - std::min (width, 150) - 110, 20, 104, 26);   // left of the tempo

    auto sectionRow = area.removeFromTop (34);
    // Trimming 4 px above and below gives y 76 to 102, level with the painted section pill.
    effectBox.setBounds (sectionRow.removeFromRight (std::min (content, 116)).reduced (0, 4));

    area.removeFromTop (44);   // light strip, painted

    // The bottom block is cut off before the spectrum view is placed, so the view takes up changes
    // in height. The 134 px left after trimming hold rows of 40, 40 and 44.
    auto bottom = area.removeFromBottom (150).reduced (0, 8);

    auto placeSliderRow = [content] (juce::Rectangle<int> row, juce::Label& label, juce::Slider& slider)
    {
        label.setBounds (row.removeFromLeft (std::min (content, 92)).withSizeKeepingCentre (92, 20));
        slider.setBounds (row.reduced (8, 10));
    };

    placeSliderRow (bottom.removeFromTop (40), sensitivityLabel, sensitivitySlider);
    placeSliderRow (bottom.removeFromTop (40), brightnessLabel, brightnessSlider);

    auto buttonRow = bottom.removeFromTop (44);
    auto buttons = buttonRow.reduced (0, 6);

    connectButton.setBounds (buttons.removeFromLeft (84));
    // The 3 px trims on every second button make the gaps; their neighbours keep their full width.
    setupButton.setBounds (buttons.removeFromLeft (62).reduced (3, 0));
    channelsButton.setBounds (buttons.removeFromLeft (80));
    tuneButton.setBounds (buttons.removeFromLeft (56).reduced (3, 0));

    // When hidden, the button takes no room and its 86 px go to the status line.
    if (sysAudioButton.isVisible())
        sysAudioButton.setBounds (buttons.removeFromLeft (86).reduced (3, 0));

    helpButton.setBounds (buttons.removeFromRight (30));

    // The status line gets the row's full 44 px of height, not the buttons' 32. At the minimum
    // width of 560 with every button showing, it is 524 - 398 - 16 = 110 px wide.
    statusLabel.setBounds (buttons.withY (buttonRow.getY()).withHeight (buttonRow.getHeight()).reduced (8, 0));
    // The text is shown again after the bounds are set, because the label's width may have
    // changed.
    showStatusLine (statusLabel, getStatusLineText (statusLabel));

    // At height 560 this is 260 px less the trims, so 248; at the minimum of 440 it is 128.
    analyzer.setBounds (area.reduced (0, 6));
}

} // namespace korvalin
