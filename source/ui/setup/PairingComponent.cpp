/*
 * Guides the user through connecting to a bridge: address, pairing, area, save. The constructor
 * styles the controls, takes over what the bridge file holds and, when both credentials and an
 * address are there, starts fetching areas with the action buttons disabled. The address field,
 * the two credentials and manualMode together decide which step is open, and the keyboard goes
 * there when the window itself receives the focus. Manual mode swaps the area list for two text
 * fields in the same row.
 */
#include "ui/setup/PairingComponent.h"

#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "processor/files/BridgeFileReading.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    constexpr std::uint32_t hairline = 0x22ffffff;
    constexpr const char* credentialsLostHint = "The saved credentials can no longer be read - pair again.";

    void styleLabel (juce::Label& label, const juce::String& text, float height)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (makeFont (height, FontWeight::Bold));
        label.setColour (juce::Label::textColourId, juce::Colour (BrandColours::dimText));
    }

    void styleField (HintedTextField& field, const juce::String& placeholder)
    {
        field.setMultiLine (false);
        // The embedded face, a point below the framework's default height, so that every placeholder fits its
        // field whatever fonts the machine has ("channel count" in the narrow count field is the longest).
        field.setFont (makeFont (14.0f, FontWeight::Regular));
        field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (BrandColours::panel));
        field.setColour (juce::TextEditor::outlineColourId, juce::Colour (hairline));
        field.setColour (juce::TextEditor::textColourId, juce::Colour (BrandColours::text));
        field.setPlaceholder (placeholder, juce::Colour (BrandColours::dimText));
    }

    void styleButton (juce::TextButton& button, const juce::String& text, std::uint32_t background, std::uint32_t textColour)
    {
        button.setButtonText (text);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (background));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
    }
}

PairingComponent::PairingComponent (KorvalinSyncProcessor& processorToConnect)
    : processor (processorToConnect)
{
    styleLabel (stepsLabel, "1  Discover      2  Press bridge button + Pair      3  Pick area      4  Save", 10.0f);
    styleLabel (ipCaption, "BRIDGE IP", 11.0f);
    styleLabel (areaCaption, "ENTERTAINMENT AREA", 11.0f);
    styleLabel (statusLabel, "not paired", 11.0f);
    styleLabel (hintLabel, "Local network only - no cloud. Start with Discover.", 11.0f);
    hintLabel.setJustificationType (juce::Justification::centredLeft);

    styleField (ipEditor, "192.168.1.x");
    styleField (configIdEditor, "entertainment configuration id (UUID)");
    styleField (channelCountEditor, "channel count");

    styleButton (discoverButton, "Discover", BrandColours::panel, BrandColours::cyan);
    styleButton (pairButton, "Pair", BrandColours::panel, BrandColours::cyan);
    styleButton (saveButton, "Save & Connect", BrandColours::panel, BrandColours::cyan);
    // Alpha 0 gives the toggle no background of its own, so it reads as text beside the caption.
    styleButton (manualToggle, "enter manually", 0x00000000, BrandColours::dimText);

    areaCombo.setTextWhenNothingSelected ("pair to load areas...");
    areaCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (BrandColours::panel));
    areaCombo.setColour (juce::ComboBox::textColourId, juce::Colour (BrandColours::text));
    areaCombo.setColour (juce::ComboBox::outlineColourId, juce::Colour (hairline));

    for (auto* child : std::initializer_list<juce::Component*> { &stepsLabel, &ipCaption, &statusLabel, &areaCaption,
                                                                 &hintLabel, &ipEditor, &discoverButton, &pairButton,
                                                                 &saveButton, &areaCombo, &configIdEditor,
                                                                 &channelCountEditor, &manualToggle })
        addAndMakeVisible (child);

    // The framework's outline shows which control the keyboard is on, also where its own look shows nothing.
    for (auto* control : std::initializer_list<juce::Component*> { &ipEditor, &discoverButton, &pairButton,
                                                                   &saveButton, &areaCombo, &configIdEditor,
                                                                   &channelCountEditor, &manualToggle })
        control->setHasFocusOutline (true);

    discoverButton.onClick = [this] { startDiscover(); };
    pairButton.onClick = [this] { startPair(); };
    saveButton.onClick = [this] { saveAndConnect(); };
    manualToggle.onClick = [this] { setManualMode (! manualMode); };

    // Has to run before the credentials and address are looked at, and after the styling, since it
    // may replace the default hint.
    readBridgeFile();

    // Both are needed. If one could not be read this is false, and the hint about lost credentials
    // set by readBridgeFile() is not overwritten.
    const bool credentialsOnFile = username.isNotEmpty() && clientKey.isNotEmpty();

    if (credentialsOnFile)
    {
        statusLabel.setText ("[OK] credentials on file", juce::dontSendNotification);
        setHint ("Credentials on file - loading entertainment areas...", false);
    }

    setManualMode (false);
    setSize (460, 440);

    if (credentialsOnFile && ipEditor.getText().trim().isNotEmpty())
    {
        // The buttons go off before the fetch starts and stay off until setBusy (false).
        setBusy (true);
        startFetchAreas();
    }

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PairingComponent::~PairingComponent()
{
    // The desktop keeps plain pointers to its listeners, so the panel has to leave the list before
    // it goes. Clearing the flag then tells code that checks it that the panel can no longer be
    // used.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    alive->store (false);
}

// Tests the steps in the order the user takes them and returns the first that lacks something.
// With an address but only one of the two credentials, for example, that is the Pair button.
juce::Component& PairingComponent::getFirstOpenStep()
{
    if (ipEditor.getText().trim().isEmpty())
        return ipEditor;

    if (username.isEmpty() || clientKey.isEmpty())
        return pairButton;

    return manualMode ? static_cast<juce::Component&> (configIdEditor) : areaCombo;
}

// Hears of focus changes elsewhere too and acts only when this panel's own window got the focus.
// Moving the focus on causes another call, but by then a control has it, not the window, so it
// ends there.
void PairingComponent::globalFocusChanged (juce::Component* focused)
{
    // The dialog's window takes the keyboard itself when it opens or comes back to the front with no
    // control focused, and keys typed then would be lost: they go where the user's next step is instead.
    if (focused != nullptr && focused != this && focused == getTopLevelComponent())
        getFirstOpenStep().grabKeyboardFocus();
}

void PairingComponent::readBridgeFile()
{
    const auto file = KorvalinSyncProcessor::getBridgeFile();

    if (! bridgeFileCounts (file))
        return;

    const auto saved = readBridgeFileObject (file);
    // The false suppresses change messages. A property missing from the file reads as an empty
    // string, which leaves the field showing its placeholder.
    ipEditor.setText (saved.getProperty ("bridgeIp", {}).toString(), false);
    configIdEditor.setText (saved.getProperty ("entertainmentConfigId", {}).toString(), false);
    const auto storedUsername = saved.getProperty ("username", {}).toString();
    const auto storedClientKey = saved.getProperty ("clientKey", {}).toString();
    username = readCredential (storedUsername);
    clientKey = readCredential (storedClientKey);

    // Only a protected value reads as empty: it was sealed for another user or under a key since replaced.
    if ((storedUsername.isNotEmpty() && username.isEmpty()) || (storedClientKey.isNotEmpty() && clientKey.isEmpty()))
        setHint (credentialsLostHint, false);

    // Only the number of ids is shown: an array of 7 puts 7 in the field, and anything but an
    // array leaves it as it was. The pointer stays valid because saved still holds the same
    // reference-counted array.
    if (const auto* ids = saved.getProperty ("channelIds", {}).getArray())
        channelCountEditor.setText (juce::String (ids->size()), false);
}

void PairingComponent::setBusy (bool isBusy)
{
    busy = isBusy;

    for (auto* button : { &discoverButton, &pairButton, &saveButton })
        button->setEnabled (! isBusy);
}

// Sets both colour and font every time, so a plain hint after a warning loses the orange and the
// bold again.
void PairingComponent::setHint (const juce::String& text, bool warning)
{
    hintLabel.setText (text, juce::dontSendNotification);
    hintLabel.setColour (juce::Label::textColourId, juce::Colour (warning ? BrandColours::orange : BrandColours::dimText));
    hintLabel.setFont (warning ? makeFont (12.5f, FontWeight::Bold) : makeFont (11.0f, FontWeight::Regular));
}

// Changes only what is visible, so text typed into the manual fields survives switching back and
// forth.
void PairingComponent::setManualMode (bool manual)
{
    manualMode = manual;
    areaCombo.setVisible (! manual);
    configIdEditor.setVisible (manual);
    channelCountEditor.setVisible (manual);
    manualToggle.setButtonText (manual ? "use detected areas" : "enter manually");
    resized();
}

void PairingComponent::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::backgroundTint), 0.0f, 0.0f,
                                             juce::Colour (BrandColours::windowBackground), width, height, false));
    g.fillAll();

    gradientTitle.paint (g);

    // Within the title strip that layout leaves above the controls.
    const int subtitleHeight = getHeight() < 66 ? std::max (std::min (getHeight() - 24, 42) - 26, 0) : 16;
    g.setColour (juce::Colour (BrandColours::dimText));
    g.setFont (makeFont (10.0f, FontWeight::Bold));
    // The height is 16 on a panel at least 66 high. Below that it shrinks with the panel, to 10 at
    // a height of 60 and to 0 at 40.
    g.drawText ("LOCAL NETWORK ONLY  |  NO CLOUD", 18, 38, std::max (getWidth() - 36, 0), subtitleHeight,
                juce::Justification::topLeft, false);
}

// Cuts the rows off the top in reading order and the hint off the bottom. At 460 by 440 the inner
// area is 424 by 404; 140 is left below the Save button, and the hint takes the lowest 36.
void PairingComponent::resized()
{
    auto r = getLocalBounds().reduced (18);
    r.removeFromTop (52);
    stepsLabel.setBounds (r.removeFromTop (18));
    r.removeFromTop (10);

    auto ipRow = r.removeFromTop (44);
    ipCaption.setBounds (ipRow.removeFromTop (14));
    discoverButton.setBounds (ipRow.removeFromRight (110).reduced (0, 1));
    ipEditor.setBounds (ipRow.reduced (0, 1));
    r.removeFromTop (8);

    auto pairRow = r.removeFromTop (30);
    pairButton.setBounds (pairRow.removeFromLeft (110).reduced (0, 1));
    pairRow.removeFromLeft (10);
    statusLabel.setBounds (pairRow);
    r.removeFromTop (10);

    auto captionRow = r.removeFromTop (16);
    areaCaption.setBounds (captionRow.removeFromLeft (200));
    manualToggle.setBounds (captionRow.removeFromRight (140));

    auto areaRow = r.removeFromTop (30).reduced (0, 1);
    // The list gets the whole row before it is cut, so it overlaps the two fields; setManualMode()
    // shows one or the other. At 424 wide the id gets 334 and the count 90; in a row under 90 the
    // count takes everything.
    areaCombo.setBounds (areaRow);
    configIdEditor.setBounds (areaRow.removeFromLeft (std::max (areaRow.getWidth() - 90, 0)));
    channelCountEditor.setBounds (areaRow);
    r.removeFromTop (12);

    saveButton.setBounds (r.removeFromTop (34).removeFromLeft (190));
    hintLabel.setBounds (r.removeFromBottom (36));
}

} // namespace korvalin
