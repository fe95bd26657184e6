/*
 * Ties sliders, toggles and band selectors to processor parameters through attachments, so no
 * handler here copies their values. The constructor fixes the number of bands, builds their rows
 * and sets the size last, which makes resized() place the finished controls and store the card
 * rectangles that paint() draws. Presets take another path: the combo box hands a name to the
 * processor, and saving goes through a separate window that reports back when it closes. Safe
 * pointers track the windows opened here, so the destructor can close those still open.
 */
#include "ui/panels/TuneComponent.h"

#include "processor/ParameterIds.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/panels/BandEditorComponent.h"
#include "ui/panels/DialogStacking.h"
#include "ui/panels/PaletteComponent.h"
#include "ui/panels/PanelDialog.h"
#include "ui/panels/SavePresetWindow.h"
#include "ui/panels/TuneTooltips.h"

namespace korvalin
{

namespace
{
    constexpr std::uint32_t cardTitleColour = 0xd945d9ffu;
    constexpr std::uint32_t hairline = 0x22ffffffu;
    constexpr std::uint32_t trackColour = 0x8c45d9ffu;

    void setComboColours (juce::ComboBox& box)
    {
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (BrandColours::panel));
        box.setColour (juce::ComboBox::textColourId, juce::Colour (BrandColours::text));
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (hairline));
    }

    void setButtonColours (juce::TextButton& button, std::uint32_t textColour)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    }

    /** Tells when the user picks the entry that is already selected, which the combo box itself does not
        report as a change. */
    class ItemPicked final : public juce::PopupMenu::CustomCallback
    {
    public:
        ItemPicked (juce::ComboBox& boxToWatch, int itemIdToWatch, std::function<void()> onPickedAgainToCall)
            : box (&boxToWatch), itemId (itemIdToWatch), onPickedAgain (std::move (onPickedAgainToCall)) {}

        // With entry 2 selected, picking 2 matches and queues the callback; picking 3 does not,
        // and the box's own onChange reports it. The call is posted, so it runs after the menu has
        // finished with this pick.
        bool menuItemTriggered() override
        {
            // Runs before the box takes the chosen id, so its selection is still the previous one.
            if (box != nullptr && box->getSelectedId() == itemId && onPickedAgain != nullptr)
                juce::MessageManager::callAsync (onPickedAgain);

            // True lets the pick go on to the box as usual; false would swallow it, and no other
            // entry could be chosen.
            return true;
        }

    private:
        // The callback is shared with the menu's copies of the item and may outlive the box, hence
        // the safe pointer.
        juce::Component::SafePointer<juce::ComboBox> box;
        int itemId;
        std::function<void()> onPickedAgain;
    };

    // Accepts null, which a safe pointer becomes once its window has deleted itself. JUCE delivers
    // modal callbacks later from the message loop; the one for saving then receives 0 and does
    // nothing.
    void closeWindow (juce::Component* window)
    {
        if (window != nullptr)
        {
            window->exitModalState (0);
            delete window;
        }
    }
}

TuneComponent::TuneComponent (KorvalinSyncProcessor& processorToEdit)
    : processor (processorToEdit)
{
    const auto& layout = processor.bandLayout;
    // Keeps the index below maxBands whatever count the layout holds. From here on
    // bandNames.size() stands for the number of bands and sets both the rows and the height.
    const auto bandCount = juce::jlimit (0, maxBands, static_cast<int> (layout.count));

    for (int band = 0; band < bandCount; ++band)
        bandNames.add (getBandName (layout.bands[band]));

    setUpCardTitle (presetTitle, "PRESET");
    setUpCardTitle (feelTitle, "FEEL");
    setUpCardTitle (effectsTitle, "EFFECTS");
    setUpCardTitle (perBandTitle, "PER-BAND  GAIN  +  EFFECT");

    setComboColours (presetBox);
    // refreshPresetList() relies on this: clear() drops the selection only while the text is not
    // editable.
    presetBox.setEditableText (false);
    // The prompt is only painted. getText() still returns an empty string while nothing is
    // selected, which the load and delete handlers test for.
    presetBox.setTextWhenNothingSelected ("- presets -");
    presetBox.setTooltip (TuneTooltips::presetList);
    presetBox.onChange = [this] { loadSelectedPreset(); };
    addAndMakeVisible (presetBox);

    setButtonColours (saveButton, BrandColours::cyan);
    saveButton.setTooltip (TuneTooltips::save);
    saveButton.onClick = [this] { askForPresetNameAndSave(); };
    addAndMakeVisible (saveButton);

    setButtonColours (deleteButton, BrandColours::cyan);
    deleteButton.setTooltip (TuneTooltips::remove);
    deleteButton.onClick = [this] { deleteSelectedPreset(); };
    addAndMakeVisible (deleteButton);

    setButtonColours (coloursButton, BrandColours::orange);
    coloursButton.setTooltip (TuneTooltips::colours);
    coloursButton.onClick = [this] { openPaletteDialog(); };
    addAndMakeVisible (coloursButton);

    setButtonColours (bandsButton, BrandColours::orange);
    bandsButton.setTooltip (TuneTooltips::bands);
    bandsButton.onClick = [this] { openBandLayoutDialog(); };
    addAndMakeVisible (bandsButton);

    setUpSliderRow (floorRow, "Floor", ParameterIds::brightnessFloor, TuneTooltips::floor);
    setUpSliderRow (punchRow, "Punch", ParameterIds::punch, TuneTooltips::punch);
    setUpSliderRow (reactivityRow, "Reactivity", ParameterIds::aggressiveness, TuneTooltips::reactivity);
    setUpSliderRow (dynamicsRow, "Dynamics", ParameterIds::dynamics, TuneTooltips::dynamics);

    setUpToggle (colorRotateToggle, ParameterIds::optColorRotate, TuneTooltips::colorRotate, colorRotateAttachment);
    setUpToggle (dropFlashToggle, ParameterIds::optDropFlash, TuneTooltips::dropFlash, dropFlashAttachment);
    setUpToggle (autoStrobeToggle, ParameterIds::optAutoStrobe, TuneTooltips::autoStrobe, autoStrobeAttachment);
    setUpToggle (roamCalmToggle, ParameterIds::optRoamCalm, TuneTooltips::roamCalm, roamCalmAttachment);

    setUpSliderRow (strobeRow, "Strobe at", ParameterIds::strobeThreshold, TuneTooltips::strobeAt);
    setUpToggle (hueBreathToggle, ParameterIds::optHueBreath, TuneTooltips::hueBreath, hueBreathAttachment);

    hintLabel.setText ("Hover any control for what it does.", juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (BrandColours::dimText));
    hintLabel.setFont (makeFont (10.0f, Regular));
    hintLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (hintLabel);

    for (int band = 0; band < bandNames.size(); ++band)
    {
        const auto name = bandNames[band];

        // Rows and boxes live on the heap because the parent and the attachments refer to them by
        // address; the vectors may move their pointers as they grow, but the controls stay put.
        auto row = std::make_unique<SliderRow>();
        setUpSliderRow (*row, name, ParameterIds::bandGain (band), TuneTooltips::bandGain (name));
        bandGainRows.push_back (std::move (row));

        auto box = std::make_unique<juce::ComboBox>();
        box->setTooltip (TuneTooltips::bandEffect (name));
        // The order of entries carries meaning: the attachment turns the parameter's normalised
        // value into a position, so 0.5 over five entries gives round (0.5 * 4) = 2, Pulse. The
        // entries must be in before the attachment is made, because it selects the current one at
        // once.
        box->addItemList ({ "Global", "Direct", "Pulse", "Strobe", "Wave" }, 1);
        setComboColours (*box);
        addAndMakeVisible (*box);
        bandEffectAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processor.parameters, ParameterIds::bandEffect (band), *box));
        // Moving the pointer leaves the box in place, so the attachment's reference stays valid.
        // The attachments are declared after the boxes and are therefore destroyed before them.
        bandEffectBoxes.push_back (std::move (box));
    }

    refreshPresetList();
    // Comes last because it triggers resized(), which needs all the rows. A band takes 31: a row
    // of 26 and a gap of 5. The fixed parts use 596 of the 612, leaving 16 spare above the hint;
    // seven bands give a height of 829.
    setSize (470, 31 * bandNames.size() + 612);
}

TuneComponent::~TuneComponent()
{
    // The Save Preset window calls back into this panel, and the palette and band layout dialogs belong to
    // the editor that opened the Tune dialog: none of them stays open once the panel is gone.
    closeWindow (saveWindow.getComponent());

    for (auto& dialog : openDialogs)
        closeWindow (dialog.getComponent());
}

void TuneComponent::setUpCardTitle (juce::Label& title, const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colour (cardTitleColour));
    title.setFont (makeFont (10.5f, Bold));
    addAndMakeVisible (title);
}

void TuneComponent::setUpSliderRow (SliderRow& row, const juce::String& text, const juce::String& parameterId,
                                    const juce::String& tooltip)
{
    row.label.setText (text, juce::dontSendNotification);
    row.label.setColour (juce::Label::textColourId, juce::Colour (BrandColours::text));
    row.label.setFont (makeFont (12.0f, Medium));
    row.label.setTooltip (tooltip);
    addAndMakeVisible (row.label);

    row.slider.setTooltip (tooltip);
    row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 18);
    row.slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    row.slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (BrandColours::dimText));
    row.slider.setColour (juce::Slider::thumbColourId, juce::Colour (BrandColours::cyan));
    row.slider.setColour (juce::Slider::trackColourId, juce::Colour (trackColour));
    addAndMakeVisible (row.slider);

    // The attachment takes the slider's range and text conversion from the parameter and sets the
    // current value at once. An id the processor does not know leaves the slider unbound.
    row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, parameterId, row.slider);
}

// Fills the caller's attachment member, which the class declares after the toggle so that it is
// destroyed first. A click writes the parameter and a parameter change moves the tick, so no
// onClick is needed.
void TuneComponent::setUpToggle (juce::ToggleButton& toggle, const juce::String& parameterId,
                                 const juce::String& tooltip,
                                 std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment)
{
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colour (BrandColours::text));
    toggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (BrandColours::cyan));
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (BrandColours::dimText));
    toggle.setTooltip (tooltip);
    addAndMakeVisible (toggle);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, parameterId, toggle);
}

//==============================================================================
void TuneComponent::refreshPresetList()
{
    // Silent, because dropping the selection would otherwise fire onChange. New ids start at 1, as
    // 0 means nothing selected. The old callbacks go with the old items, so the loop below has to
    // attach them again after each refill.
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItemList (processor.listPresets(), 1);

    // Picking the selected preset again loads it too, so changed settings can be taken back to it.
    juce::Component::SafePointer<TuneComponent> panel (this);

    for (juce::PopupMenu::MenuItemIterator items (*presetBox.getRootMenu()); items.next();)
    {
        auto& item = items.getItem();
        // The item's reference-counted pointer takes ownership of the callback. The posted call
        // may arrive after the panel is gone, so the panel is checked first.
        item.customCallback = new ItemPicked (presetBox, item.itemID, [panel]
        {
            if (panel != nullptr)
                panel->loadSelectedPreset();
        });
    }
}

// Reached from onChange for a new choice and from ItemPicked for the same choice again. Empty
// text, as after a refresh, loads nothing.
void TuneComponent::loadSelectedPreset()
{
    const auto name = presetBox.getText();

    if (name.isNotEmpty())
        processor.loadPreset (name);
}

void TuneComponent::askForPresetNameAndSave()
{
    // Saving under the name of another preset that exists asks first; the selected one is simply updated.
    const auto selected = presetBox.getText();
    // The two callbacks below hold the processor and a copy of the selected name, not the panel,
    // so they do not depend on how long the panel lives.
    auto& owner = processor;
    auto window = std::make_unique<SavePresetWindow> (selected, [&owner, selected] (const juce::String& name)
    {
        // With Club selected, typing Club needs no confirmation, typing an existing Soft does, and
        // an unused name does not. The comparison is case-sensitive, and with nothing selected
        // every existing name asks.
        return name != selected && owner.presetExists (name);
    },
    [&owner] (const juce::String& name) { return owner.savePreset (name); });

    // Noted before ownership is given up, so that the destructor can still find the window.
    saveWindow = window.get();
    auto* shown = window.release();

    // The window deletes itself when dismissed; the panel may be gone by then if its editor closed.
    juce::Component::SafePointer<TuneComponent> panel (this);
    juce::Component::SafePointer<SavePresetWindow> alert (shown);

    // Told before it is shown, the window manager treats the window as Tune's from the start, focus included.
    keepAboveOpener (*shown, *this);
    shown->show ([panel, alert] (int result)
    {
        if (result != 1 || panel == nullptr || alert == nullptr)
            return;

        panel->showSavedPreset (alert->getTypedName());
    });
}

// The refresh must come before the name is set, because it clears the selection. setText() stays
// silent, so the preset just saved is not loaded again.
void TuneComponent::showSavedPreset (const juce::String& typedName)
{
    // The window has saved the preset before it closed.
    const auto name = typedName.trim();

    if (name.isEmpty())
        return;

    refreshPresetList();
    presetBox.setText (name, juce::dontSendNotification);
}

// Acts at once on the name in the box. The refresh leaves nothing selected, so a second click
// finds an empty name and does nothing.
void TuneComponent::deleteSelectedPreset()
{
    const auto name = presetBox.getText();

    if (name.isEmpty())
        return;

    processor.deletePreset (name);
    refreshPresetList();
}

//==============================================================================
void TuneComponent::openPaletteDialog()
{
    launchDialog (std::make_unique<PaletteComponent> (processor), "Korvalin - Palette");
}

void TuneComponent::openBandLayoutDialog()
{
    launchDialog (std::make_unique<BandEditorComponent> (processor), "Korvalin - Band Layout");
}

void TuneComponent::launchDialog (std::unique_ptr<juce::Component> content, const juce::String& title)
{
    launchPanelDialog (title, std::move (content), openDialogs, this);
}

//==============================================================================
void TuneComponent::resized()
{
    // At the constructor's width of 470 the cards are 430 wide and their insides 408. A card's
    // height is the sum of its contents: the feel card's 166 is 22 of inset, 14 of title, a gap of
    // 6 and four rows of 31.
    auto area = getLocalBounds().reduced (20);
    area.removeFromTop (44);
    hintLabel.setBounds (area.removeFromBottom (14));

    cardBounds[0] = area.removeFromTop (108);
    area.removeFromTop (12);
    cardBounds[1] = area.removeFromTop (166);
    area.removeFromTop (12);
    cardBounds[2] = area.removeFromTop (146);
    area.removeFromTop (12);
    // Wants 31 per band plus 42 for inset, title and gap, but takes no more than is left, so a
    // panel made shorter cuts this card instead of running over the hint.
    cardBounds[3] = area.removeFromTop (juce::jmin (area.getHeight(), 31 * static_cast<int> (bandGainRows.size()) + 42));

    auto innerOf = [this] (int card, juce::Label& title)
    {
        auto inner = cardBounds[static_cast<size_t> (card)].reduced (11);
        title.setBounds (inner.removeFromTop (14));
        return inner;
    };

    {
        auto inner = innerOf (0, presetTitle);
        inner.removeFromTop (8);
        auto row = inner.removeFromTop (28);
        deleteButton.setBounds (row.removeFromRight (50));
        row.removeFromRight (6);
        saveButton.setBounds (row.removeFromRight (56));
        row.removeFromRight (6);
        presetBox.setBounds (row);

        inner.removeFromTop (8);
        row = inner.removeFromTop (28);
        coloursButton.setBounds (row.removeFromLeft (inner.getWidth() / 2 - 5));
        row.removeFromLeft (10);
        bandsButton.setBounds (row);
    }

    auto placeRow = [] (juce::Rectangle<int>& inner, SliderRow& sliderRow, int labelWidth)
    {
        auto row = inner.removeFromTop (26);
        sliderRow.label.setBounds (row.removeFromLeft (labelWidth));
        sliderRow.slider.setBounds (row);
    };

    {
        auto inner = innerOf (1, feelTitle);
        inner.removeFromTop (6);

        for (auto* sliderRow : { &floorRow, &punchRow, &reactivityRow, &dynamicsRow })
        {
            placeRow (inner, *sliderRow, 92);
            inner.removeFromTop (5);
        }
    }

    {
        auto inner = innerOf (2, effectsTitle);
        inner.removeFromTop (6);
        const auto half = inner.getWidth() / 2;

        auto row = inner.removeFromTop (24);
        colorRotateToggle.setBounds (row.removeFromLeft (half));
        dropFlashToggle.setBounds (row);
        row = inner.removeFromTop (24);
        autoStrobeToggle.setBounds (row.removeFromLeft (half));
        roamCalmToggle.setBounds (row);
        row = inner.removeFromTop (24);
        hueBreathToggle.setBounds (row.removeFromLeft (half));

        inner.removeFromTop (6);
        placeRow (inner, strobeRow, 92);
    }

    {
        auto inner = innerOf (3, perBandTitle);
        inner.removeFromTop (6);

        for (size_t band = 0; band < bandGainRows.size(); ++band)
        {
            auto row = inner.removeFromTop (26);
            auto& sliderRow = *bandGainRows[band];
            sliderRow.label.setBounds (row.removeFromLeft (84));

            if (band < bandEffectBoxes.size())
            {
                // Label and selector are cut off first and the slider gets the rest: 408 - 84 - 84
                // - 8 = 232.
                bandEffectBoxes[band]->setBounds (row.removeFromRight (84).reduced (0, 2));
                row.removeFromRight (8);
            }

            sliderRow.slider.setBounds (row);
            inner.removeFromTop (5);
        }
    }
}

void TuneComponent::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::backgroundTint), 0.0f, 0.0f,
                                             juce::Colour (BrandColours::windowBackground), width, height, false));
    g.fillRect (getLocalBounds());

    gradientTitle.paint (g);

    // Uses the rectangles from the last resized(). Child components are painted after this, so the
    // cards lie beneath the controls.
    for (const auto& card : cardBounds)
    {
        const auto r = card.toFloat();
        g.setColour (juce::Colour (BrandColours::panel).withAlpha (static_cast<juce::uint8> (140)));
        g.fillRoundedRectangle (r, 12.0f);
        g.setColour (juce::Colour (0x14ffffffu));
        g.drawRoundedRectangle (r.reduced (0.5f), 12.0f, 1.0f);
        g.setColour (juce::Colour (0x0affffffu));
        // A faint strip along the top, one pixel in from the edges; jmax keeps its width from
        // going negative on a card narrower than 2.
        g.fillRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f), 14.0f, 11.0f);
    }
}

} // namespace korvalin
