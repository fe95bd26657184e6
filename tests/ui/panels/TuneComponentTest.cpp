/*
 * Drives the Tune panel and the windows it opens, with a real processor and real preset files
 * behind them. Tests reach the controls through an access struct, send keys and clicks through
 * native window peers, and share a fixture that owns processor and panel and closes what is left
 * open. A test usually prepares parameters, band layout and preset files, opens the panel, works a
 * control and checks parameters, files and list. The panel takes its rows when it is built, so the
 * layout has to be set first. Clicks and closing windows need the message loop, hence the many
 * waits.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "records/BandConfig.h"
#include "support/ChildComponents.h"
#include "support/DialogWindows.h"
#include "support/MessageLoop.h"
#include "support/NamedPipe.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedUserHome.h"
#include "support/SteppedBandLayout.h"
#include "ui/look/BrandColours.h"
#include "ui/panels/BandEditorComponent.h"
#include "ui/panels/PaletteComponent.h"
#include "ui/panels/SavePresetWindow.h"
#include "ui/panels/TuneComponent.h"

#include <gtest/gtest.h>

namespace korvalin
{

// Hands the tests references to the panel's own members, so they act on the real controls and not
// on copies. It is defined outside the unnamed namespace below, whose types no other source file
// can name.
struct TuneComponentTestAccess
{
    static juce::ComboBox& presetBox (TuneComponent& t) { return t.presetBox; }
    static juce::TextButton& saveButton (TuneComponent& t) { return t.saveButton; }
    static juce::TextButton& deleteButton (TuneComponent& t) { return t.deleteButton; }
    static juce::TextButton& coloursButton (TuneComponent& t) { return t.coloursButton; }
    static juce::TextButton& bandsButton (TuneComponent& t) { return t.bandsButton; }
    static juce::Label& hintLabel (TuneComponent& t) { return t.hintLabel; }
    // Ordered from top to bottom: the default layout puts the four cards at y = 64, 184, 362 and
    // 520.
    static const std::array<juce::Rectangle<int>, 4>& cards (TuneComponent& t) { return t.cardBounds; }
    static std::vector<std::unique_ptr<TuneComponent::SliderRow>>& bandRows (TuneComponent& t) { return t.bandGainRows; }
    static std::vector<std::unique_ptr<juce::ComboBox>>& bandEffects (TuneComponent& t) { return t.bandEffectBoxes; }

    // Looks a row up by the text of its label, the five fixed rows first and then the bands, so a
    // band named like a fixed row would not be reached. An unknown text throws, which GoogleTest
    // reports as a failure of the running test.
    static TuneComponent::SliderRow& row (TuneComponent& t, const juce::String& text)
    {
        for (auto* r : { &t.floorRow, &t.punchRow, &t.reactivityRow, &t.dynamicsRow, &t.strobeRow })
            if (r->label.getText() == text)
                return *r;

        for (auto& r : t.bandGainRows)
            if (r->label.getText() == text)
                return *r;

        throw std::runtime_error ("no row " + text.toStdString());
    }

    static juce::ToggleButton& toggle (TuneComponent& t, const juce::String& text)
    {
        for (auto* b : { &t.colorRotateToggle, &t.dropFlashToggle, &t.autoStrobeToggle, &t.roamCalmToggle,
                         &t.hueBreathToggle })
            if (b->getButtonText() == text)
                return *b;

        throw std::runtime_error ("no toggle " + text.toStdString());
    }
};

namespace
{

using Access = TuneComponentTestAccess;
using test::findDialog;
using test::findTextButton;

// Looks only at the frontmost modal component. The result is null when nothing is modal or when
// the window in front is not an AlertWindow, so waiting for null means waiting until the save
// window is no longer in front.
juce::AlertWindow* findSaveWindow()
{
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return dynamic_cast<juce::AlertWindow*> (modal);
}

/** Sends keys the way a keyboard does: each one goes through the window's peer to the focused component. */
void typeKeys (juce::Component& window, const juce::String& text)
{
    auto* peer = window.getPeer();
    // A fatal assertion leaves only this helper; the calling test runs on with its next line.
    ASSERT_NE (peer, nullptr);

    // The character is passed twice: as key code and as the text the key produces. A text editor
    // inserts the second one, so a key code alone would type nothing.
    for (const auto character : text)
        peer->handleKeyPress (juce::KeyPress (static_cast<int> (character), {}, character));
}

// Sends a key without a text character, which suits Return and Escape. It goes through the peer,
// so the focused component gets the first chance to handle it.
void pressKey (juce::Component& window, int keyCode)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    peer->handleKeyPress (juce::KeyPress (keyCode));
}

/** A left click through the peer of the window that shows `component`, at a point of the component. */
void clickThroughPeer (juce::Component& component, juce::Point<int> point)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer expects positions relative to its own top-level component, so the point is
    // converted from the coordinates of the clicked control.
    const auto position = peer->getComponent().getLocalPoint (&component, point).toFloat();
    const auto time = juce::Time::currentTimeMillis();
    using Source = juce::MouseInputSource;

    // JUCE tells press and release apart by the button flags: this event has the left button down,
    // and the next one, 20 ms later at the same place, has no button down and so completes the
    // click.
    peer->handleMouseEvent (Source::InputSourceType::mouse, position,
                            juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier),
                            Source::defaultPressure, Source::defaultOrientation, time);
    peer->handleMouseEvent (Source::InputSourceType::mouse, position, juce::ModifierKeys(), Source::defaultPressure,
                            Source::defaultOrientation, time + 20);
}

/** The open pop-up menu window, if any. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    // A JUCE pop-up menu is a desktop window of its own named "menu", not a child of the panel, so
    // it has to be looked for on the desktop.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
            return c;

    return nullptr;
}

// Owns the processor and at most one panel, which a test opens with openPanel() once its
// parameters, layout and preset files are in place. The helpers work on that panel, so they need
// it to be open.
class TunePanel : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Whatever a test left open is closed before the processor goes.
        panel.reset();
        // The list of modal components is shared by the whole process. A window still in it could
        // be taken by the next test's findSaveWindow() for its own.
        test::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    }

    TuneComponent& openPanel()
    {
        // On a reopening the new panel is built before the old one is destroyed. References to the
        // old panel, its rows and its boxes are dead after this line.
        panel = std::make_unique<TuneComponent> (processor);
        return *panel;
    }

    float parameterValue (const juce::String& id) const
    {
        // This is the value in the parameter's own units, unlike getValue() and
        // setValueNotifyingHost(), which work from 0 to 1. The id has to exist, since JUCE returns
        // null for an unknown one.
        return processor.parameters.getRawParameterValue (id)->load();
    }

    juce::File presetsFolder() const { return KorvalinSyncProcessor::getPresetsFolder(); }

    /** Puts the panel into a window of its own on the display, as its dialog does. */
    void showPanelOnDesktop()
    {
        // A component has a peer only once it is on the desktop. Without one the panel does not
        // count as showing and clickThroughPeer() has nothing to send to.
        panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        panel->setVisible (true);
        ASSERT_TRUE (test::pumpUntil ([this] { return panel->isShowing(); }));
    }

    juce::String presetText (const juce::String& name) const
    {
        // A missing file reads as an empty string, so a preset that is written for the first time
        // also shows up as a change of text.
        return presetsFolder().getChildFile (name + ".xml").loadFileAsString();
    }

    /** Clicks Save and waits for the Save Preset window. */
    SavePresetWindow& openSaveWindow()
    {
        // triggerClick() only posts the click; the button reacts when the message loop runs, so
        // the window cannot be there yet on the next line.
        Access::saveButton (*panel).triggerClick();
        // Not a fatal assertion, because those need a function that returns void and this one
        // returns the window.
        EXPECT_TRUE (test::pumpUntil ([] { return findSaveWindow() != nullptr; }));
        return *dynamic_cast<SavePresetWindow*> (findSaveWindow());
    }

    juce::StringArray listedPresets()
    {
        juce::StringArray names;
        auto& box = Access::presetBox (*panel);

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // Ids count from 1 in list order. An id of 0 is not available for an item: in a
            // ComboBox it means that nothing is selected.
            EXPECT_EQ (box.getItemId (i), i + 1);
            names.add (box.getItemText (i));
        }

        return names;
    }

    /** Clicks Save, types into the name field and presses a key of the Save Preset window. */
    void saveThroughWindow (const juce::String& typed, juce::KeyPress key)
    {
        Access::saveButton (*panel).triggerClick();
        ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() != nullptr; }));
        auto* window = findSaveWindow();
        ASSERT_NE (window->getTextEditor ("name"), nullptr);
        window->getTextEditor ("name")->setText (typed, false);
        // Calls the window's key handler directly, past peer and focus, so the text field does not
        // see the key. The cast reaches keyPressed() through the public interface of Component.
        static_cast<juce::Component*> (window)->keyPressed (key);
        // Waits for the window to go, so this helper suits only input that closes it. Names that
        // are refused are typed through openSaveWindow() instead.
        ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
    }

    // The order of these members matters: the user home is set up before the processor and
    // outlives it, and the panel, declared last, is destroyed before the processor it refers to.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    std::unique_ptr<TuneComponent> panel;
};

//==============================================================================
TEST_F (TunePanel, SizeFollowsTheBandCountAtOpening)
{
    for (const auto count : { 1, 4, 6, 12 })
    {
        // Set before the panel is built, as an open panel would not follow the new count.
        processor.setBandConfig (test::makeSteppedBandLayout (count));
        auto& tune = openPanel();
        EXPECT_EQ (tune.getWidth(), 470) << count;
        // Every band adds one row of 31 px to a fixed 612 px: 643 px for 1 band, 798 px for 6 and
        // 984 px for 12.
        EXPECT_EQ (tune.getHeight(), 31 * count + 612) << count;
        EXPECT_EQ (Access::bandRows (tune).size(), static_cast<size_t> (count));
        EXPECT_EQ (Access::bandEffects (tune).size(), static_cast<size_t> (count));
        EXPECT_EQ (Access::bandRows (tune).back()->label.getText(), "B" + juce::String (count));
    }
}

TEST_F (TunePanel, DefaultLayoutShowsTheSixNamedBandsAndTheStatedBounds)
{
    auto& tune = openPanel();
    ASSERT_EQ (tune.getBounds(), juce::Rectangle<int> (0, 0, 470, 798));

    auto& rows = Access::bandRows (tune);
    ASSERT_EQ (rows.size(), 6u);

    for (size_t j = 0; j < rows.size(); ++j)
    {
        // Rows are 26 px high and 31 px apart. The last one starts at 551 + 5 * 31 = 706 and ends
        // at 732, inside the fourth card, which ends at 520 + 228 = 748.
        const auto y = 551 + 31 * static_cast<int> (j);
        EXPECT_EQ (rows[j]->label.getText(), getDefaultBandName (static_cast<int> (j)));
        EXPECT_EQ (rows[j]->label.getBounds(), juce::Rectangle<int> (31, y, 84, 26)) << j;
        EXPECT_EQ (rows[j]->slider.getBounds(), juce::Rectangle<int> (115, y, 232, 26)) << j;
        // The box is 22 px high in a row of 26 px, so an offset of 2 px centres it.
        EXPECT_EQ (Access::bandEffects (tune)[j]->getBounds(), juce::Rectangle<int> (355, y + 2, 84, 22)) << j;
    }

    const auto& cards = Access::cards (tune);
    // The cards are 12 px apart: the first ends at 64 + 108 = 172 and the second starts at 184.
    // The hint below them ends at 764 + 14 = 778, which leaves 20 px to the panel's bottom edge at
    // 798.
    EXPECT_EQ (cards[0], juce::Rectangle<int> (20, 64, 430, 108));
    EXPECT_EQ (cards[1], juce::Rectangle<int> (20, 184, 430, 166));
    EXPECT_EQ (cards[2], juce::Rectangle<int> (20, 362, 430, 146));
    EXPECT_EQ (cards[3], juce::Rectangle<int> (20, 520, 430, 228));
    EXPECT_EQ (Access::hintLabel (tune).getBounds(), juce::Rectangle<int> (20, 764, 430, 14));
    EXPECT_EQ (Access::presetBox (tune).getBounds(), juce::Rectangle<int> (31, 97, 290, 28));
    EXPECT_EQ (Access::saveButton (tune).getBounds(), juce::Rectangle<int> (327, 97, 56, 28));
    EXPECT_EQ (Access::deleteButton (tune).getBounds(), juce::Rectangle<int> (389, 97, 50, 28));
    EXPECT_EQ (Access::coloursButton (tune).getBounds(), juce::Rectangle<int> (31, 133, 199, 28));
    EXPECT_EQ (Access::bandsButton (tune).getBounds(), juce::Rectangle<int> (240, 133, 199, 28));

    auto& floor = Access::row (tune, "Floor");
    EXPECT_EQ (floor.label.getBounds(), juce::Rectangle<int> (31, 215, 92, 26));
    EXPECT_EQ (floor.slider.getBounds(), juce::Rectangle<int> (123, 215, 316, 26));
    // Dynamics is the fourth row of its card, three steps of 31 px below Floor, so at 308.
    EXPECT_EQ (Access::row (tune, "Dynamics").slider.getY(), 215 + 3 * 31);
    EXPECT_EQ (Access::row (tune, "Strobe at").slider.getBounds(), juce::Rectangle<int> (123, 471, 316, 26));

    // The toggles fill two columns of 204 px, row by row in steps of 24 px. The fifth one stands
    // alone in the third row, and the Strobe at slider follows below it.
    EXPECT_EQ (Access::toggle (tune, "Color rotate").getBounds(), juce::Rectangle<int> (31, 393, 204, 24));
    EXPECT_EQ (Access::toggle (tune, "Drop flash").getBounds(), juce::Rectangle<int> (235, 393, 204, 24));
    EXPECT_EQ (Access::toggle (tune, "Auto strobe").getBounds(), juce::Rectangle<int> (31, 417, 204, 24));
    EXPECT_EQ (Access::toggle (tune, "Calm roaming").getBounds(), juce::Rectangle<int> (235, 417, 204, 24));
    EXPECT_EQ (Access::toggle (tune, "Hue breath").getBounds(), juce::Rectangle<int> (31, 441, 204, 24));
}

// A layout change reaches neither the rows nor the height of an open panel; only a panel opened
// afterwards has the three new bands.
TEST_F (TunePanel, RowsKeepTheLayoutOfTheOpeningWhileTheBandsChange)
{
    auto& tune = openPanel();
    processor.setBandConfig (test::makeSteppedBandLayout (3));
    EXPECT_EQ (Access::bandRows (tune).size(), 6u);
    EXPECT_EQ (tune.getHeight(), 798);
    EXPECT_EQ (Access::bandRows (tune)[5]->label.getText(), getDefaultBandName (5));

    auto& reopened = openPanel();
    ASSERT_EQ (Access::bandRows (reopened).size(), 3u);
    EXPECT_EQ (Access::bandRows (reopened)[2]->label.getText(), "B3");
    EXPECT_EQ (reopened.getHeight(), 31 * 3 + 612);
}

//==============================================================================
struct SliderBinding
{
    // Null for the band rows, whose label the test works out from the position in the list.
    const char* label;
    const char* parameterId;
};

// Checks each slider in both directions, the five fixed ones and those of twelve bands: range
// equal to the parameter's, slider to parameter, then parameter to slider.
TEST_F (TunePanel, SlidersMoveTheirParametersAndFollowThem)
{
    processor.setBandConfig (test::makeSteppedBandLayout (12));
    auto& tune = openPanel();

    std::vector<SliderBinding> bindings { { "Floor", ParameterIds::brightnessFloor },
                                          { "Punch", ParameterIds::punch },
                                          { "Reactivity", ParameterIds::aggressiveness },
                                          { "Dynamics", ParameterIds::dynamics },
                                          { "Strobe at", ParameterIds::strobeThreshold } };
    // The bindings keep plain pointers into these strings, so the strings have to live as long as
    // the bindings are used. A pointer into a temporary String would dangle.
    std::vector<juce::String> bandIds;
    for (int j = 0; j < 12; ++j)
        bandIds.push_back (ParameterIds::bandGain (j));
    for (int j = 0; j < 12; ++j)
        bindings.push_back ({ nullptr, bandIds[static_cast<size_t> (j)].toRawUTF8() });

    for (size_t i = 0; i < bindings.size(); ++i)
    {
        // The five fixed rows take indices 0 to 4, so index 5 is band B1 (5 - 4) and index 16 is
        // B12.
        const auto label = bindings[i].label != nullptr ? juce::String (bindings[i].label) : "B" + juce::String (i - 4);
        const juce::String id (bindings[i].parameterId);
        auto& slider = Access::row (tune, label).slider;
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        const auto range = processor.parameters.getParameterRange (id);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), static_cast<double> (range.start)) << id;
        EXPECT_DOUBLE_EQ (slider.getMaximum(), static_cast<double> (range.end)) << id;
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_TRUE (slider.isTextBoxEditable());

        // Snapped to a step the parameter can take; otherwise rounding to that step could look
        // like a value that was passed on wrongly.
        const auto target = range.snapToLegalValue (range.start + 0.3f * (range.end - range.start));
        slider.setValue (static_cast<double> (target), juce::sendNotificationSync);
        EXPECT_NEAR (parameterValue (id), target, 1.0e-4f) << id;

        // A second value, at 80 % of the range instead of 30 %, so that the slider has to move
        // when the parameter changes.
        const auto other = range.snapToLegalValue (range.start + 0.8f * (range.end - range.start));
        parameter->setValueNotifyingHost (range.convertTo0to1 (other));
        EXPECT_NEAR (slider.getValue(), static_cast<double> (other), 1.0e-4) << id;
    }
}

TEST_F (TunePanel, TogglesAndBandEffectsAreBoundBothWays)
{
    auto& tune = openPanel();

    const std::pair<const char*, const char*> toggles[] = { { "Color rotate", ParameterIds::optColorRotate },
                                                            { "Drop flash", ParameterIds::optDropFlash },
                                                            { "Auto strobe", ParameterIds::optAutoStrobe },
                                                            { "Calm roaming", ParameterIds::optRoamCalm },
                                                            { "Hue breath", ParameterIds::optHueBreath } };

    for (const auto& [text, id] : toggles)
    {
        auto& toggle = Access::toggle (tune, text);
        // The test starts from whatever the default is and flips it, so both directions see a real
        // change whether the toggle starts on or off.
        const auto before = parameterValue (id) > 0.5f;
        EXPECT_EQ (toggle.getToggleState(), before) << text;

        toggle.setToggleState (! before, juce::sendNotificationSync);
        EXPECT_EQ (parameterValue (id) > 0.5f, ! before) << text;

        processor.parameters.getParameter (id)->setValueNotifyingHost (before ? 1.0f : 0.0f);
        EXPECT_EQ (toggle.getToggleState(), before) << text;
    }

    for (int j = 0; j < 6; ++j)
    {
        auto& box = *Access::bandEffects (tune)[static_cast<size_t> (j)];
        const auto id = ParameterIds::bandEffect (j);
        ASSERT_EQ (box.getNumItems(), 5);
        EXPECT_EQ (box.getItemText (0), "Global");
        EXPECT_EQ (box.getItemText (4), "Wave");
        EXPECT_EQ (box.getSelectedId(), 1) << "every band starts on Global";

        // Item ids are one above the parameter's value, as an id cannot be 0. Band 0 picks id 3
        // and expects 2, band 1 picks 4 and expects 3, band 2 picks 5 and expects 4, and bands 3
        // to 5 repeat this.
        box.setSelectedId (3 + j % 3, juce::sendNotificationSync);
        EXPECT_EQ (juce::roundToInt (parameterValue (id)), 2 + j % 3) << id;

        auto* parameter = processor.parameters.getParameter (id);
        // The parameter takes values from 0 to 1, so the plain value 4, the fifth entry, has to be
        // converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (4.0f));
        EXPECT_EQ (box.getText(), "Wave") << id;
    }
}

// The parameter of band index 5 exists even when the layout has two bands, but the panel has no
// row for it. Opening the panel, moving a visible band and closing the panel must all leave it
// alone.
TEST_F (TunePanel, BandsOutsideTheLayoutKeepTheirValues)
{
    processor.setBandConfig (test::makeSteppedBandLayout (2));
    auto* gain = processor.parameters.getParameter (ParameterIds::bandGain (5));
    gain->setValueNotifyingHost (0.9f);
    // Read back in the parameter's own units, since the 0.9 above is a position between 0 and 1
    // and may have been snapped to a step.
    const auto before = parameterValue (ParameterIds::bandGain (5));

    {
        auto& tune = openPanel();
        EXPECT_EQ (Access::bandRows (tune).size(), 2u);
        Access::row (tune, "B2").slider.setValue (Access::row (tune, "B2").slider.getMinimum(), juce::sendNotificationSync);
    }

    panel.reset();
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::bandGain (5)), before);
}

//==============================================================================
TEST_F (TunePanel, EveryControlExplainsItself)
{
    auto& tune = openPanel();
    int controls = 0;

    for (auto* child : tune.getChildren())
    {
        // Labels, the tooltip window and other children are passed over; only what the user can
        // operate needs a tooltip.
        const bool isControl = dynamic_cast<juce::Slider*> (child) != nullptr
                            || dynamic_cast<juce::Button*> (child) != nullptr
                            || dynamic_cast<juce::ComboBox*> (child) != nullptr;

        if (! isControl)
            continue;

        ++controls;
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
        ASSERT_NE (client, nullptr);
        EXPECT_TRUE (client->getTooltip().trim().isNotEmpty()) << child->getName() << " " << child->getBounds().toString();
    }

    // One preset box, four buttons, five toggles, five fixed sliders, and a slider and an effect
    // box for each of the six bands: 27 in all. A new control on the panel changes this sum.
    EXPECT_EQ (controls, 1 + 4 + 5 + 5 + 2 * 6);

    EXPECT_EQ (Access::row (tune, "Floor").label.getTooltip(), Access::row (tune, "Floor").slider.getTooltip());
    const juce::String fifthBand (getDefaultBandName (4)), secondBand (getDefaultBandName (1));
    EXPECT_EQ (Access::row (tune, fifthBand).slider.getTooltip(),
               "Gain for the " + fifthBand + " band - how hard this frequency range drives its lights.");
    EXPECT_EQ (Access::bandEffects (tune)[1]->getTooltip(),
               "Effect for the " + secondBand + " band. Global follows the main Effect selector; Direct tracks level, "
               "Pulse flashes on the beat, Strobe on 1/4-beats, Wave sweeps across lights.");
    EXPECT_EQ (Access::presetBox (tune).getTooltip(), "Named presets store this whole page plus the channel routing.");
    EXPECT_EQ (Access::hintLabel (tune).getText(), "Hover any control for what it does.");
    EXPECT_EQ (Access::presetBox (tune).getTextWhenNothingSelected(), "- presets -");

    // JUCE shows tooltips only where a TooltipWindow exists, so without this child the texts
    // checked above would not appear over the panel.
    EXPECT_EQ (test::findChildren<juce::TooltipWindow> (tune).size(), 1u);
}

TEST_F (TunePanel, CardTitlesAreTheFourSections)
{
    auto& tune = openPanel();
    juce::StringArray labels;

    for (auto* label : test::findChildren<juce::Label> (tune))
        labels.add (label->getText());

    for (const auto* title : { "PRESET", "FEEL", "EFFECTS", "PER-BAND  GAIN  +  EFFECT" })
        EXPECT_TRUE (labels.contains (title)) << title;
}

TEST_F (TunePanel, PaintsTheGradientTitleAndTranslucentCards)
{
    auto& tune = openPanel();
    // Drawn at a scale of 1, so the pixel positions below are the panel's own coordinates.
    const auto image = tune.createComponentSnapshot (tune.getLocalBounds(), true, 1.0f);

    const auto corner = image.getPixelAt (1, 1);
    EXPECT_NEAR (corner.getRed(), 0x0d, 2);
    EXPECT_NEAR (corner.getBlue(), 0x26, 2);
    // Near the bottom right corner of the 470 x 798 panel. Both corners are compared within 2
    // steps per channel, which leaves room for rounding in the gradient.
    const auto farCorner = image.getPixelAt (468, 796);
    EXPECT_NEAR (farCorner.getRed(), 0x05, 2);
    EXPECT_NEAR (farCorner.getBlue(), 0x14, 2);

    // Card padding left of the controls: the panel colour over the background lifts every channel.
    const auto outside = image.getPixelAt (10, 300);
    // x = 25 lies between the card's left edge at 20 and the controls at 31, and y = 300 lies
    // inside the second card, which spans 184 to 350. The point at x = 10 in the same row is
    // outside the card.
    const auto inside = image.getPixelAt (25, 300);
    EXPECT_GT (inside.getGreen(), outside.getGreen() + 6);
    EXPECT_LT (inside.getGreen(), 0x15 + 4);

    // The title runs from violet on its left to cyan on its right: compare its outermost bright columns.
    int left = -1, right = -1;
    // Scans the title area column by column: left keeps the first column with a bright pixel and
    // right ends up as the last one. Both stay at -1 when nothing is bright, and the assertion
    // after the loop catches that.
    for (int x = 14; x < 140; ++x)
        for (int y = 10; y < 42; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                left = left < 0 ? x : left;
                right = x;
            }

    ASSERT_GE (left, 19);
    ASSERT_GT (right, left + 30);
    // Takes the brightest pixel of a column, so that blended edge pixels and the background do not
    // decide the comparison of colours.
    auto brightest = [&image] (int x)
    {
        auto best = image.getPixelAt (x, 10);
        for (int y = 10; y < 42; ++y)
            if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                best = image.getPixelAt (x, y);
        return best;
    };
    // Measured one column in from the outermost ones. Violet has more red than green, and cyan has
    // more green than red.
    EXPECT_GT (brightest (left + 1).getRed(), brightest (left + 1).getGreen());
    EXPECT_GT (brightest (right - 1).getGreen(), brightest (right - 1).getRed());
}

//==============================================================================
TEST_F (TunePanel, PresetListTakesXmlFilesOnlySortedIgnoringCase)
{
    const auto folder = presetsFolder();
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* name : { "b.xml", "A.xml", "c.xml", "notes.txt", ".xml", "my.preset.xml", "E.XML", ".b_temp1f.xml",
                              ".korvalin-0123456789abcdef.tmp" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PARAMS/>"));
    ASSERT_TRUE (folder.getChildFile ("d.xml").createDirectory());
    // The pipe has the right extension but is no regular file. Reading a pipe can block until
    // something writes to it, so a list that took it in could hang the panel when it is picked.
    const test::NamedPipe pipe (folder.getChildFile ("pipe.xml"));
    ASSERT_TRUE (pipe.isValid());

    // Only files the panel can load and delete again: no other case of the extension, no bare extension, no
    // temporary file of an interrupted save, nothing that is not a regular file. A name like the framework's
    // temporary files is a preset of the user's.
    auto& tune = openPanel();
    // Five of the entries remain. Only the last extension is cut off, so "my.preset.xml" keeps its
    // inner dot, and "A" stands next to "b" because case does not count.
    EXPECT_EQ (listedPresets(), juce::StringArray ({ ".b_temp1f", "A", "b", "c", "my.preset" }));
    EXPECT_EQ (Access::presetBox (tune).getSelectedId(), 0);
    EXPECT_EQ (Access::presetBox (tune).getText(), "");
}

TEST_F (TunePanel, NoPresetsFolderListsNothingAndDeleteDoesNothing)
{
    auto& tune = openPanel();
    EXPECT_EQ (Access::presetBox (tune).getNumItems(), 0);
    Access::deleteButton (tune).triggerClick();
    test::pumpMessages();
    // Neither opening the panel nor a delete with nothing selected may create the folder.
    EXPECT_FALSE (presetsFolder().exists());
}

TEST_F (TunePanel, SaveTrimsTheNameSelectsItAndDoesNotLoad)
{
    auto& tune = openPanel();
    auto* floor = processor.parameters.getParameter (ParameterIds::brightnessFloor);
    floor->setValueNotifyingHost (0.25f);

    // The spaces in front and the space and tab behind are to be trimmed, so the file is
    // Evening.xml and the box shows the trimmed name.
    saveThroughWindow ("  Evening \t", juce::KeyPress (juce::KeyPress::returnKey));

    const auto file = presetsFolder().getChildFile ("Evening.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Evening" }));
    EXPECT_EQ (Access::presetBox (tune).getText(), "Evening");
    EXPECT_EQ (Access::presetBox (tune).getSelectedId(), 1);

    // Selecting the new entry loaded nothing: a value changed after the save stays.
    floor->setValueNotifyingHost (0.75f);
    // Gives a load that might be triggered by a queued message the chance to run; without it the
    // check could pass too early.
    test::pumpMessages();
    EXPECT_FLOAT_EQ (floor->getValue(), 0.75f);
}

TEST_F (TunePanel, SaveWindowAsksForANamePrefilledWithTheSelection)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    processor.savePreset ("Evening");
    auto& tune = openPanel();

    Access::saveButton (tune).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() != nullptr; }));
    auto* window = findSaveWindow();
    EXPECT_EQ (window->getName(), "Save Preset");
    ASSERT_NE (window->getTextEditor ("name"), nullptr);
    EXPECT_EQ (window->getTextEditor ("name")->getText(), "") << "nothing selected yet";
    ASSERT_NE (findTextButton (*window, "Save"), nullptr);
    ASSERT_NE (findTextButton (*window, "Cancel"), nullptr);
    findTextButton (*window, "Cancel")->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));

    // Selects the entry without telling the panel, so the preset is not loaded. The test needs
    // only the selection that fills in the name.
    Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);
    Access::saveButton (tune).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() != nullptr; }));
    EXPECT_EQ (findSaveWindow()->getTextEditor ("name")->getText(), "Evening");
    static_cast<juce::Component*> (findSaveWindow())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
}

// Cancel closes the window without a word; a blank name keeps it open saying why, until the user cancels.
TEST_F (TunePanel, CancelOrABlankNameSavesNothingAndABlankNameSaysWhy)
{
    auto& tune = openPanel();
    // Escape has to win over the name already typed: no file, no folder and no selection.
    saveThroughWindow ("Evening", juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (presetsFolder().exists());
    EXPECT_EQ (Access::presetBox (tune).getText(), "");

    for (const char* typed : { "", "   " })
    {
        SCOPED_TRACE ("'" + juce::String (typed) + "'");
        auto& window = openSaveWindow();
        window.getTextEditor ("name")->setText (typed, false);
        pressKey (window, juce::KeyPress::returnKey);

        // The answer to Return comes through the message loop, so the test waits for the refusal
        // text instead of reading it at once.
        ASSERT_TRUE (test::pumpUntil ([&window] { return window.getRefusal().isNotEmpty(); }));
        EXPECT_EQ (window.getRefusal(), "Please type a name for the preset.");
        EXPECT_EQ (findSaveWindow(), &window);

        pressKey (window, juce::KeyPress::escapeKey);
        ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
        EXPECT_FALSE (presetsFolder().exists());
        EXPECT_EQ (Access::presetBox (tune).getText(), "");
    }
}

TEST_F (TunePanel, SaveWindowTakesTheTypedNameFromTheKeyboard)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    processor.savePreset ("Evening");
    const auto evening = presetText ("Evening");
    auto& tune = openPanel();
    Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);
    // Moves a parameter away from what Evening holds. If the save went to Evening by mistake, its
    // text would change and the comparison below would show it.
    processor.parameters.getParameter (ParameterIds::punch)->setValueNotifyingHost (0.15f);

    auto& window = openSaveWindow();
    auto* field = window.getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false)) << "the name field starts with the keyboard";
    EXPECT_EQ (field->getHighlightedText(), "Evening") << "the pre-filled name is selected, so typing replaces it";

    // No clearing first: the keys go to the focused field, where the first one replaces the
    // selected "Evening".
    typeKeys (window, "Morning");
    EXPECT_EQ (field->getText(), "Morning");
    pressKey (window, juce::KeyPress::returnKey);
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));

    EXPECT_TRUE (presetsFolder().getChildFile ("Morning.xml").existsAsFile());
    EXPECT_EQ (presetText ("Evening"), evening) << "the selected preset is untouched";
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Evening", "Morning" }));
    EXPECT_EQ (Access::presetBox (tune).getText(), "Morning");
}

// What the test does when the window asks about replacing a preset; none is for the cases in which
// no question comes.
enum class Answer { none, returnKey, escapeKey, replaceButton };

// One name typed while Evening is selected: whether the window asks first, how the test answers,
// and whether the file's text differs afterwards.
struct ReplaceCase
{
    const char* typed;
    bool asks;
    Answer answer;   // to the question, when asked
    bool written;
};

TEST_F (TunePanel, SavingOverAnotherPresetAsksFirstInTheSameWindow)
{
    const ReplaceCase cases[] = {
        { "Morning", true, Answer::returnKey, false },      // another preset: Return answers Cancel, kept
        { "Morning", true, Answer::escapeKey, false },      // Escape: kept
        { "Morning", true, Answer::replaceButton, true },   // Replace: replaced
        { "Evening", false, Answer::none, true },           // the selected one under its own name: a plain update
        { "Night", false, Answer::none, true },             // a new name: written at once
    };
    ASSERT_TRUE (presetsFolder().createDirectory());
    auto* punch = processor.parameters.getParameter (ParameterIds::punch);

    for (const auto& c : cases)
    {
        const juce::String typed (c.typed);
        // Every round starts from the same files: Evening and Morning saved with punch at 0.1, and
        // no Night. The outcome of one case thus cannot reach the next.
        punch->setValueNotifyingHost (0.1f);
        processor.savePreset ("Evening");
        processor.savePreset ("Morning");
        presetsFolder().getChildFile ("Night.xml").deleteFile();

        auto& tune = openPanel();
        Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);
        ASSERT_EQ (Access::presetBox (tune).getText(), "Evening");
        // Empty for Night, which has no file yet, so its first save counts as a change as well.
        const auto before = presetText (typed);
        const auto eveningBefore = presetText ("Evening");
        // Differs from the 0.1 in the saved files, so that a preset which does get written has a
        // different text.
        punch->setValueNotifyingHost (0.9f);

        auto& window = openSaveWindow();
        typeKeys (window, typed);
        pressKey (window, juce::KeyPress::returnKey);

        if (c.asks)
        {
            ASSERT_TRUE (test::pumpUntil ([&window] { return window.isAskingToReplace(); })) << typed;
            ASSERT_EQ (findSaveWindow(), &window) << "the question stays in the Save Preset window";
            EXPECT_TRUE (window.isShowing());
            auto* replace = findTextButton (window, "Replace");
            ASSERT_NE (replace, nullptr);
            ASSERT_NE (findTextButton (window, "Cancel"), nullptr);
            EXPECT_EQ (findTextButton (window, "Save"), nullptr);
            // The button must be wide enough for its own text, which is longer than the "Save" it
            // takes the place of.
            EXPECT_GE (replace->getWidth(), replace->getBestWidthForHeight (replace->getHeight()));
            EXPECT_EQ (presetText (typed), before) << "nothing is written while the question is open";

            // A second Return answers Cancel: only the Replace button replaces the file.
            if (c.answer == Answer::replaceButton)
                replace->triggerClick();
            else
                pressKey (window, c.answer == Answer::returnKey ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey);
        }

        ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; })) << typed;
        // Compares two truth values, so it fails both when a kept preset was written and when a
        // confirmed one was not.
        EXPECT_EQ (presetText (typed) != before, c.written) << typed;

        if (typed != "Evening")
        {
            EXPECT_EQ (presetText ("Evening"), eveningBefore) << "the selected preset is untouched";
        }
    }
}

// A ComboBox reports no change when the selected entry is picked again, so this goes through the
// real menu: the panel has to be on the desktop, and the click and the key go through window
// peers.
TEST_F (TunePanel, PickingTheSelectedPresetAgainLoadsIt)
{
    auto* punch = processor.parameters.getParameter (ParameterIds::punch);
    punch->setValueNotifyingHost (0.2f);
    processor.savePreset ("Evening");
    processor.savePreset ("Morning");

    auto& tune = openPanel();
    showPanelOnDesktop();
    auto& box = Access::presetBox (tune);
    box.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (box.getText(), "Evening");

    // Two rounds, because loading the preset again has to work repeatedly and not just the first
    // time.
    for (int round = 0; round < 2; ++round)
    {
        // Moves punch away from the saved 0.2, so that only a load can bring it back.
        punch->setValueNotifyingHost (0.9f);

        // The user opens the list and takes the entry that is already selected.
        clickThroughPeer (box, box.getLocalBounds().getCentre());
        ASSERT_TRUE (test::pumpUntil ([] { return findMenuWindow() != nullptr; })) << round;
        pressKey (*findMenuWindow(), juce::KeyPress::returnKey);

        // The menu hands over its choice through the message loop, so the value is waited for. The
        // comparison leaves a small tolerance for the way through the file.
        EXPECT_TRUE (test::pumpUntil ([punch] { return std::abs (punch->getValue() - 0.2f) < 1.0e-4f; })) << round;
        EXPECT_EQ (box.getText(), "Evening");
        ASSERT_TRUE (test::pumpUntil ([] { return findMenuWindow() == nullptr; }));
    }
}

struct NameCase
{
    juce::String typed;
    // A piece of the refusal text that must appear. Comparing just a piece leaves the rest of the
    // wording free.
    const char* refusalMentions;   // null when the name saves
};

TEST_F (TunePanel, EveryNameAFileCanHoldSavesAndAnyOtherKeepsTheWindowOpenWithTheReason)
{
    // The length cases lie around the usual file name limit of 255 bytes: 252 letters and ".xml"
    // make 256, one too many, while 240 and ".xml" make 244. The last three names that save show
    // that a leading dot, a part like "_temp" or a leading tilde is no reason to refuse.
    const NameCase cases[] {
        { "Rock/Pop", "/" },
        { "../escaped", "/" },
        { "..", "..\"" },
        { juce::String::repeatedString ("n", 252), "long" },
        { juce::String::repeatedString ("l", 240), nullptr },
        { ".club_temp2024", nullptr },
        { "~mix", nullptr },
        { "", "name" },
        { "   ", "name" },
    };

    auto& tune = openPanel();
    // The names saved so far, sorted without regard to case as the panel's list is, so the two can
    // be compared directly after each refused name.
    juce::StringArray saved;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto& window = openSaveWindow();
        window.getTextEditor ("name")->setText (c.typed, false);
        pressKey (window, juce::KeyPress::returnKey);

        if (c.refusalMentions == nullptr)
        {
            ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
            // The path is joined by hand, because getChildFile() takes a name with a leading "~"
            // for an absolute path and would look for "~mix.xml" outside the presets folder.
            EXPECT_TRUE (juce::File (presetsFolder().getFullPathName() + "/" + c.typed + ".xml").existsAsFile());
            saved.add (c.typed);
            saved.sort (true);
            EXPECT_EQ (Access::presetBox (tune).getText(), c.typed);
            EXPECT_NE (Access::presetBox (tune).getSelectedId(), 0);
            continue;
        }

        // The window stays, with one line on why, and the name can be changed or the save cancelled.
        ASSERT_TRUE (test::pumpUntil ([&window] { return window.getRefusal().isNotEmpty(); }));
        EXPECT_EQ (findSaveWindow(), &window);
        EXPECT_TRUE (window.isShowing());
        EXPECT_TRUE (window.getRefusal().contains (c.refusalMentions)) << window.getRefusal();
        EXPECT_FALSE (window.getRefusal().containsAnyOf ("\r\n"));
        EXPECT_FALSE (window.getTextEditor ("name")->isReadOnly());
        EXPECT_EQ (window.getTypedName(), c.typed.trim());
        pressKey (window, juce::KeyPress::escapeKey);
        ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));

        // Nothing was written anywhere, and the panel does not show the name as saved.
        EXPECT_FALSE (presetsFolder().getParentDirectory().getChildFile ("escaped.xml").exists());
        // Counts everything in the folder, hidden files included, so a temporary file left behind
        // by a refused save would be noticed. While there is no folder yet, both sides are 0.
        EXPECT_EQ (presetsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), saved.size());
        EXPECT_EQ (listedPresets(), saved);
        // The blank names have to come after names that saved: by then the box shows a saved name.
        // With nothing selected its text would be empty and equal to the typed "".
        EXPECT_NE (Access::presetBox (tune).getText(), c.typed);
    }

    // A refused name typed over with a good one saves from the same window.
    auto& window = openSaveWindow();
    window.getTextEditor ("name")->setText ("Rock/Pop", false);
    pressKey (window, juce::KeyPress::returnKey);
    ASSERT_TRUE (test::pumpUntil ([&window] { return window.getRefusal().isNotEmpty(); }));
    // No need to close the window first: the second Return checks the new text afresh, and the
    // earlier refusal does not stand in its way.
    window.getTextEditor ("name")->setText ("Rock-Pop", false);
    pressKey (window, juce::KeyPress::returnKey);
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
    EXPECT_TRUE (presetsFolder().getChildFile ("Rock-Pop.xml").existsAsFile());
    EXPECT_EQ (Access::presetBox (tune).getText(), "Rock-Pop");
}

TEST_F (TunePanel, AWriteThatFailsKeepsTheWindowOpenAndAsksForTheNameAgain)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    processor.savePreset ("Evening");
    processor.savePreset ("Morning");
    const auto morning = presetText ("Morning");
    auto& tune = openPanel();
    Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);

    auto& window = openSaveWindow();
    typeKeys (window, "Morning");
    pressKey (window, juce::KeyPress::returnKey);
    ASSERT_TRUE (test::pumpUntil ([&window] { return window.isAskingToReplace(); }));

    {
        // A preset's XML is longer than 64 bytes, so the write cannot complete. The block ends the
        // limit before the test goes on, so it affects nothing but this one save.
        test::ScopedFileSizeLimit limit (64);
        ASSERT_TRUE (limit.isActive());
        findTextButton (window, "Replace")->triggerClick();
        ASSERT_TRUE (test::pumpUntil ([&window] { return window.getRefusal().isNotEmpty(); }));
    }

    EXPECT_TRUE (window.getRefusal().startsWith ("Could not")) << window.getRefusal();
    EXPECT_EQ (findSaveWindow(), &window);
    // The failed save takes the window back from the question to the name: the Save button is
    // there again and the field can be edited.
    EXPECT_FALSE (window.isAskingToReplace());
    EXPECT_NE (findTextButton (window, "Save"), nullptr);
    EXPECT_FALSE (window.getTextEditor ("name")->isReadOnly());
    // The failed write must leave the old file complete, neither emptied nor cut off at the limit.
    EXPECT_EQ (presetText ("Morning"), morning);
    EXPECT_EQ (Access::presetBox (tune).getText(), "Evening");

    pressKey (window, juce::KeyPress::escapeKey);
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() == nullptr; }));
    EXPECT_EQ (presetText ("Morning"), morning);
}

TEST_F (TunePanel, PickingAPresetLoadsItAndTheControlsFollow)
{
    auto* punch = processor.parameters.getParameter (ParameterIds::punch);
    punch->setValueNotifyingHost (0.2f);
    processor.setBandConfig (test::makeSteppedBandLayout (4));
    processor.savePreset ("Four");
    // Puts layout and punch back to other values than the ones saved, so that loading the preset
    // has something to change: 6 bands to 4, and 0.9 to 0.2.
    processor.setBandConfig (makeDefaultBandConfig());
    punch->setValueNotifyingHost (0.9f);

    auto& tune = openPanel();
    ASSERT_EQ (listedPresets(), juce::StringArray ({ "Four" }));
    // The synchronous notification makes the panel react inside this call, so the results can be
    // checked without pumping messages.
    Access::presetBox (tune).setSelectedId (1, juce::sendNotificationSync);

    EXPECT_NEAR (punch->getValue(), 0.2f, 1.0e-4f);
    const auto range = processor.parameters.getParameterRange (ParameterIds::punch);
    // The slider works in the parameter's own units, so the 0.2 on the scale from 0 to 1 is
    // converted before the comparison.
    EXPECT_NEAR (Access::row (tune, "Punch").slider.getValue(), static_cast<double> (range.convertFrom0to1 (0.2f)), 1.0e-3);
    EXPECT_EQ (processor.bandLayout.count, 4);
    EXPECT_EQ (Access::bandRows (tune).size(), 6u) << "the open panel keeps its rows";
    EXPECT_EQ (tune.getHeight(), 798);
}

// Two kinds of file that are listed for their extension but are no presets: well-formed XML with
// another root element, and text that does not parse. Picking either must leave parameters and
// layout as they were.
TEST_F (TunePanel, PickingAForeignFileChangesNothing)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    ASSERT_TRUE (presetsFolder().getChildFile ("Other.xml").replaceWithText ("<SOMETHING punch=\"0\"/>"));
    ASSERT_TRUE (presetsFolder().getChildFile ("Broken.xml").replaceWithText ("not xml at all <"));
    auto* punch = processor.parameters.getParameter (ParameterIds::punch);
    punch->setValueNotifyingHost (0.6f);

    auto& tune = openPanel();
    ASSERT_EQ (listedPresets(), juce::StringArray ({ "Broken", "Other" }));

    for (const auto id : { 1, 2 })
    {
        Access::presetBox (tune).setSelectedId (id, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (punch->getValue(), 0.6f);
        EXPECT_EQ (processor.bandLayout.count, 6);
    }
}

TEST_F (TunePanel, DeleteRemovesTheSelectedPresetAtOnce)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    processor.savePreset ("Evening");
    processor.savePreset ("Morning");
    auto& tune = openPanel();

    Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);
    ASSERT_EQ (Access::presetBox (tune).getText(), "Evening");
    Access::deleteButton (tune).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([this] { return ! presetsFolder().getChildFile ("Evening.xml").exists(); }));
    // The file may be gone before the panel has refreshed its list, so messages are pumped a
    // little longer before the list is read.
    test::pumpMessages (20);

    EXPECT_TRUE (presetsFolder().getChildFile ("Morning.xml").existsAsFile());
    EXPECT_EQ (listedPresets(), juce::StringArray ({ "Morning" }));
    EXPECT_EQ (Access::presetBox (tune).getText(), "");

    // Nothing selected: Del does nothing.
    Access::deleteButton (tune).triggerClick();
    test::pumpMessages();
    EXPECT_TRUE (presetsFolder().getChildFile ("Morning.xml").existsAsFile());
}

TEST_F (TunePanel, DeleteOfAFileAlreadyGoneRefreshesTheList)
{
    ASSERT_TRUE (presetsFolder().createDirectory());
    processor.savePreset ("Gone");
    auto& tune = openPanel();
    Access::presetBox (tune).setSelectedId (1, juce::dontSendNotification);
    // Removed behind the panel's back, so the box still lists and selects a preset that has no
    // file any more.
    ASSERT_TRUE (presetsFolder().getChildFile ("Gone.xml").deleteFile());

    Access::deleteButton (tune).triggerClick();
    // Waits on the list and not on the file, as the file is already missing before the click.
    ASSERT_TRUE (test::pumpUntil ([&tune] { return Access::presetBox (tune).getNumItems() == 0; }));
    EXPECT_EQ (Access::presetBox (tune).getText(), "");
}

TEST_F (TunePanel, ClosingThePanelWithTheSaveWindowOpenClosesItSafely)
{
    openPanel();
    Access::saveButton (*panel).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([] { return findSaveWindow() != nullptr; }));
    // A SafePointer turns null when its component is destroyed, so the test can ask about the
    // window afterwards without touching freed memory.
    juce::Component::SafePointer<juce::AlertWindow> window (findSaveWindow());

    panel.reset();
    // Checked before any message is pumped: the window has to be gone by the time the panel's
    // destructor returns, since it could otherwise call back into a panel that no longer exists.
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_TRUE (test::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_FALSE (presetsFolder().exists());
}

//==============================================================================
struct DialogCase
{
    const char* buttonText;
    const char* title;
    // The size of the dialog's content, not of the window with its frame and title bar.
    int width, height;
};

void PrintTo (const DialogCase& c, std::ostream* out)
{
    *out << c.buttonText << " opens \"" << c.title << "\" at " << c.width << " x " << c.height;
}

// Adds a DialogCase parameter to the TunePanel fixture, so the same test runs for both buttons
// with all helpers and the same clean-up.
class TunePanelDialogs : public TunePanel, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P (TunePanelDialogs, OpensModalDialogsThatCloseWithThePanel)
{
    const auto& c = GetParam();
    auto& tune = openPanel();
    auto& button = juce::String (c.buttonText) == "Colours" ? Access::coloursButton (tune) : Access::bandsButton (tune);

    button.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&c] { return findDialog (c.title) != nullptr; }));
    auto* window = findDialog (c.title);
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::DialogWindow> dialog (window);

    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    if (juce::String (c.buttonText) == "Colours")
        EXPECT_NE (dynamic_cast<PaletteComponent*> (content), nullptr);
    else
        EXPECT_NE (dynamic_cast<BandEditorComponent*> (content), nullptr);

    EXPECT_EQ (content->getWidth(), c.width);
    EXPECT_EQ (content->getHeight(), c.height);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (BrandColours::windowBackground));

    // Escape closes a dialog; another click opens a new one, and that one goes with the panel.
    window->escapeKeyPressed();
    // Escape only starts the closing; the dialog is deleted while messages are handled, and the
    // SafePointer shows when that has happened.
    ASSERT_TRUE (test::pumpUntil ([&dialog] { return dialog == nullptr; }));

    button.triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&c] { return findDialog (c.title) != nullptr; }));
    juce::Component::SafePointer<juce::DialogWindow> second (findDialog (c.title));
    panel.reset();
    // Unlike after Escape there is no wait here: destroying the panel has to destroy its dialog in
    // the same call.
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_TRUE (test::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

// Goes one level deeper than the tests above: the editor opens Tune and Tune opens the palette.
// Destroying the editor must take both windows with it, the inner one included.
TEST_F (TunePanel, DialogsOpenedFromTheTuneDialogCloseWithTheEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* tuneButton = findTextButton (*editor, "Tune");
    ASSERT_NE (tuneButton, nullptr);

    // The dash in the title is spelled out as its three UTF-8 bytes, and fromUTF8() decodes them,
    // so the text does not depend on how the compiler reads the source file.
    const auto tuneTitle = juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 Tune");
    tuneButton->triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&tuneTitle] { return findDialog (tuneTitle) != nullptr; }));
    auto* tuneWindow = findDialog (tuneTitle);
    ASSERT_NE (tuneWindow, nullptr);
    auto* tune = dynamic_cast<TuneComponent*> (tuneWindow->getContentComponent());
    ASSERT_NE (tune, nullptr);
    // Only the size is compared, because the panel's position inside the dialog depends on the
    // window around it.
    EXPECT_EQ (tune->getBounds().withZeroOrigin(), juce::Rectangle<int> (470, 798));

    Access::coloursButton (*tune).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([] { return findDialog ("Korvalin - Palette") != nullptr; }));
    juce::Component::SafePointer<juce::DialogWindow> palette (findDialog ("Korvalin - Palette"));
    juce::Component::SafePointer<juce::DialogWindow> tuneDialog (findDialog (tuneTitle));

    // Neither dialog is closed beforehand, and no messages run between this line and the two
    // checks, so the closing has to happen within the editor's destructor.
    editor.reset();
    EXPECT_EQ (tuneDialog.getComponent(), nullptr);
    EXPECT_EQ (palette.getComponent(), nullptr);
    EXPECT_TRUE (test::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

// The button's text also becomes part of the test name, so it may hold only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P (Buttons, TunePanelDialogs,
                          ::testing::Values (DialogCase { "Colours", "Korvalin - Palette", 300, 450 },
                                             DialogCase { "Bands", "Korvalin - Band Layout", 380, 524 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.buttonText); });

} // namespace
} // namespace korvalin
