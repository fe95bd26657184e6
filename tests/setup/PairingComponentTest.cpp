/*
 * Drives the setup panel as a user does, through its fields and buttons, and reads back its
 * labels, its enabled state, the saved bridge.json and the requests that reached the fake bridge.
 * open() builds the panel from what is on disk at that moment, so the file and the bridge's
 * answers have to be prepared before it. Replies from the network arrive through the message loop,
 * so tests wait with pumpUntil for a hint or for the end of the busy state. Some tests call the
 * panel's handlers directly to feed it a chosen reply.
 */
#include "PairingComponentTestAccess.h"

#include "platform/system/UserDataProtection.h"
#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "support/FakeBridgeFixture.h"
#include "support/FakeMdnsResponder.h"
#include "support/FakeSsdpResponder.h"
#include "support/HostileFiles.h"
#include "support/MessageLoop.h"
#include "support/ScopedUserHome.h"
#include "ui/look/BrandColours.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace korvalin
{
namespace
{

const juce::String livingRoomId = "4f1e9a52-7b1c-4d8e-9a3f-0c2b6d5e8f71";   // the fake bridge's two areas
const juce::String studioId = "a7c3e0d9-2f64-4b1a-8e5d-93f0b2c4d6e8";
// The hints also serve as markers of the panel's state: tests wait until the label reads one of
// them. A wording changed in the panel has to be changed here as well, or those waits run into
// their time limit.
const juce::String initialHint = "Local network only - no cloud. Start with Discover.";
const juce::String loadingHint = "Credentials on file - loading entertainment areas...";
const juce::String areasLoadedHint = "Areas loaded [OK]  pick one, then Save & Connect.";
const juce::String selectAreaHint = "Select an area (or fill in the manual id + channel count).";
const juce::String streamingHint = "Saved [OK]  streaming to the bridge.";
const juce::String notStreamingHint = "Saved - but the stream did not start (check the values).";
const juce::String pairAgainHint = "The saved credentials can no longer be read - pair again.";

class PairingPanel : public test::FakeBridgeFixture
{
protected:
    // The panel was built on the processor and goes first. The processor then lets go of the
    // bridge before the base fixture is taken down.
    void TearDown() override
    {
        panel.reset();
        processor.disconnectBridge();
        test::FakeBridgeFixture::TearDown();
    }

    PairingComponentTestAccess open()
    {
        // The new panel is constructed before the assignment destroys the previous one. An
        // accessor from an earlier open() refers to that destroyed panel and must not be used
        // afterwards.
        panel = std::make_unique<PairingComponent> (processor);
        return PairingComponentTestAccess (*panel);
    }

    juce::File bridgeFile() const { return home.getProductFolder().getChildFile ("bridge.json"); }

    void writeRawBridgeFile (const juce::String& text) const
    {
        // These ASSERTs end the helper and not the calling test, which goes on with the failure
        // recorded.
        ASSERT_TRUE (home.getProductFolder().createDirectory());
        ASSERT_TRUE (bridgeFile().replaceWithText (text));
    }

    juce::var savedFile() const { return juce::JSON::parse (bridgeFile().loadFileAsString()); }

    static juce::Array<int> idsOf (const juce::var& list)
    {
        juce::Array<int> ids;
        // Anything that is not a list gives an empty array, so a missing or misshapen entry shows
        // up as a failed comparison with the expected ids.
        if (const auto* array = list.getArray())
            for (const auto& id : *array)
                ids.add (static_cast<int> (id));
        return ids;
    }

    // The ids that a plain channel count is saved as: counting starts at zero, so 3 stands for 0,
    // 1 and 2.
    static juce::Array<int> range (int n)
    {
        juce::Array<int> ids;
        for (int i = 0; i < n; ++i)
            ids.add (i);
        return ids;
    }

    int requestCount (const juce::String& method, const juce::String& path) const
    {
        int count = 0;
        for (const auto& request : bridge.getRequests())
            if (request.method == method && request.path == path)
                ++count;
        return count;
    }

    // Asks for all three buttons together. It is not the opposite of actionsDisabled(): when just
    // one of the buttons differs, both functions return false, so a half-switched panel fails
    // either check.
    static bool actionsEnabled (PairingComponentTestAccess& access)
    {
        return access.discover().isEnabled() && access.pair().isEnabled() && access.save().isEnabled();
    }

    static bool actionsDisabled (PairingComponentTestAccess& access)
    {
        return ! access.discover().isEnabled() && ! access.pair().isEnabled() && ! access.save().isEnabled();
    }

    // Declared ahead of the processor, so the temporary home is in place before the processor is
    // constructed and stays until after it is destroyed.
    test::ScopedUserHome home;
    KorvalinSyncProcessor processor;
    std::unique_ptr<PairingComponent> panel;
};

TEST_F (PairingPanel, EveryPlaceholderFitsItsField)
{
    auto access = open();
    access.panel.setManualMode (true);

    for (auto* field : { &access.ip(), &access.configId(), &access.channelCount() })
    {
        // The placeholder is drawn from the left indent to the right edge of the text area, inside the border.
        const auto room = field->getWidth() - field->getBorder().getLeftAndRight() - field->getLeftIndent();
        // Measured with the field's own font, so a longer placeholder, a larger font or a narrower
        // field each makes this fail. The numbers are also recorded as a test property, which
        // shows how much room is left.
        const auto width = juce::GlyphArrangement::getStringWidth (field->getFont(), field->getTextToShowWhenEmpty());
        RecordProperty (field->getTextToShowWhenEmpty().toStdString(), std::to_string (width) + " of " + std::to_string (room));
        EXPECT_LE (width, static_cast<float> (room)) << field->getTextToShowWhenEmpty();
        EXPECT_LE (field->getFont().getHeight(), static_cast<float> (field->getHeight() - field->getBorder().getTopAndBottom()));
    }
}

TEST_F (PairingPanel, OpensWithoutABridgeFileInItsFirstState)
{
    auto access = open();

    EXPECT_EQ (panel->getWidth(), 460);
    EXPECT_EQ (panel->getHeight(), 440);
    EXPECT_EQ (access.status().getText(), "not paired");
    EXPECT_EQ (access.hint().getText(), initialHint);
    EXPECT_TRUE (access.hint().getFont().isBold());
    EXPECT_FLOAT_EQ (access.hint().getFont().getHeight(), 11.0f);
    EXPECT_EQ (access.hint().findColour (juce::Label::textColourId), juce::Colour (BrandColours::dimText));
    EXPECT_TRUE (actionsEnabled (access));
    EXPECT_FALSE (access.isManual());
    EXPECT_TRUE (access.areaCombo().isVisible());
    EXPECT_FALSE (access.configId().isVisible());
    EXPECT_FALSE (access.channelCount().isVisible());
    EXPECT_EQ (access.manualToggle().getButtonText(), "enter manually");
    EXPECT_EQ (access.areaCombo().getTextWhenNothingSelected(), "pair to load areas...");
    EXPECT_EQ (access.ip().getTextToShowWhenEmpty(), "192.168.1.x");
    EXPECT_TRUE (access.ip().getText().isEmpty());
    EXPECT_TRUE (access.username().isEmpty());

    // Gives a request started by mistake the time to reach the bridge; checked at once, the list
    // would be empty either way.
    test::pumpMessages (200);
    EXPECT_TRUE (bridge.getRequests().empty());
}

TEST_F (PairingPanel, LaysOutItsControlsAtTheDialogSize)
{
    auto access = open();

    // Each row fills the 424 pixels between the margins of 18. The address row is 314 + 110, and
    // the manual fields are 334 + 90. The area list and the manual fields share the row at 207, as
    // they are shown in turn.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &access.steps(), { 18, 70, 424, 18 } },          { &access.ipCaption(), { 18, 98, 424, 14 } },
        { &access.ip(), { 18, 113, 314, 28 } },            { &access.discover(), { 332, 113, 110, 28 } },
        { &access.pair(), { 18, 151, 110, 28 } },          { &access.status(), { 138, 150, 304, 30 } },
        { &access.areaCaption(), { 18, 190, 200, 16 } },   { &access.manualToggle(), { 302, 190, 140, 16 } },
        { &access.areaCombo(), { 18, 207, 424, 28 } },     { &access.configId(), { 18, 207, 334, 28 } },
        { &access.channelCount(), { 352, 207, 90, 28 } },  { &access.save(), { 18, 248, 190, 34 } },
        { &access.hint(), { 18, 386, 424, 36 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // A panel smaller than its margins leaves every control empty rather than negative.
    panel->setSize (30, 30);
    // With margins of 18 on both sides, 30 - 36 would come to -6 if the layout did not stop at
    // zero.
    for (const auto& [component, bounds] : expected)
    {
        EXPECT_GE (component->getWidth(), 0);
        EXPECT_GE (component->getHeight(), 0);
    }
}

TEST_F (PairingPanel, PaintsTheBackgroundGradientAndTheTwoColouredTitle)
{
    open();
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), false, 1.0f);

    // The gradient is checked at its two ends: the first pixel and, in a panel of 460 by 440, the
    // last one.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (BrandColours::backgroundTint));
    EXPECT_EQ (image.getPixelAt (459, 439), juce::Colour (BrandColours::windowBackground));

    // The brightest title pixel in the left and right parts of "Bridge Setup" leans violet and cyan.
    auto brightestIn = [&image] (int x0, int x1)
    {
        // Starts as transparent black with a brightness of zero, so the first pixel with any light
        // in it replaces it.
        juce::Colour best;
        for (int y = 12; y < 36; ++y)
            for (int x = x0; x < x1; ++x)
                if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };

    const auto left = brightestIn (18, 40);
    const auto right = brightestIn (100, 130);
    // Violet has more red than green and cyan more green than red, so comparing two channels tells
    // them apart without depending on exact, smoothed pixel values.
    EXPECT_GT (left.getRed(), left.getGreen());
    EXPECT_GT (right.getGreen(), right.getRed());
    EXPECT_GT (left.getBrightness(), 0.8f);
}

TEST_F (PairingPanel, OpensWithAStoredBridgeLoadsItsAreasAndSelectsTheStoredOne)
{
    // Set before the file is written, so that the file and the bridge hold the same credentials.
    bridge.setCredentials ("kvStoredApplicationKey-abcdefghijklmnopqrst", "FFEEDDCCBBAA99887766554433221100");
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", bridge.getApplicationKey(), bridge.getClientKey(), studioId, { 5, 6 }));

    auto access = open();

    EXPECT_EQ (access.status().getText(), "[OK] credentials on file");
    EXPECT_EQ (access.hint().getText(), loadingHint);
    EXPECT_EQ (access.ip().getText(), "127.0.0.1");
    EXPECT_EQ (access.configId().getText(), studioId);
    // The file lists channels 5 and 6; the field shows how many there are, not which.
    EXPECT_EQ (access.channelCount().getText(), "2");
    EXPECT_EQ (access.username(), bridge.getApplicationKey());
    EXPECT_EQ (access.clientKey(), bridge.getClientKey());
    // Nothing has pumped the message loop since the panel was built, so its area request is still
    // open and the buttons have to be off.
    EXPECT_TRUE (actionsDisabled (access));

    ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText() == areasLoadedHint; }, 10000)) << access.hint().getText();

    EXPECT_TRUE (actionsEnabled (access));
    ASSERT_EQ (access.areaCombo().getNumItems(), 2);
    EXPECT_EQ (access.areaCombo().getItemText (0), "Living room  (3 ch)");
    EXPECT_EQ (access.areaCombo().getItemText (1), "Studio  (2 ch)");
    // The list's ids start at 1, so the stored studio area, second in the bridge's list, has id 2.
    EXPECT_EQ (access.areaCombo().getSelectedId(), 2);
    EXPECT_FALSE (access.isManual());

    const auto requests = bridge.getRequests();
    // Opening with stored credentials costs one request, the one for the areas, and it carries the
    // stored key.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].getHeader ("hue-application-key"), bridge.getApplicationKey());
}

TEST_F (PairingPanel, StoredCredentialsWithoutAnAddressSendNothingAndSaveTheStoredFields)
{
    ASSERT_TRUE (bridge.startDtls());
    // The credentials are in clear text here, which the panel reads as well. The address is left
    // out on purpose, so that there is nowhere to send the area request.
    writeRawBridgeFile ("{\"username\": \"" + bridge.getApplicationKey() + "\", \"clientKey\": \"" + bridge.getClientKey()
                        + "\", \"entertainmentConfigId\": \"" + livingRoomId + "\", \"channelIds\": [0, 1, 2]}");

    auto access = open();

    EXPECT_EQ (access.status().getText(), "[OK] credentials on file");
    EXPECT_EQ (access.hint().getText(), loadingHint);
    EXPECT_EQ (access.channelCount().getText(), "3");
    // The hint speaks of loading, but without an address no request is open, so the buttons have
    // to stay usable.
    EXPECT_TRUE (actionsEnabled (access));
    test::pumpMessages (300);
    EXPECT_TRUE (bridge.getRequests().empty());

    // No area list was loaded, so the id and channel count fields (hidden) are what is saved.
    access.ip().setText (" 127.0.0.1 ");
    // The spaces around the address are part of the test: the saved file has to hold it without
    // them.
    test::click (access.save());
    ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText() != loadingHint; }, 10000));

    EXPECT_EQ (access.hint().getText(), streamingHint);
    EXPECT_EQ (access.status().getText(), "[OK] credentials on file");
    const auto saved = savedFile();
    EXPECT_EQ (saved["bridgeIp"].toString(), "127.0.0.1");
    // The file holds credentials in protected form, so they are compared after readCredential has
    // opened them.
    EXPECT_EQ (readCredential (saved["username"].toString()), bridge.getApplicationKey());
    EXPECT_EQ (readCredential (saved["clientKey"].toString()), bridge.getClientKey());
    // The key came from the file in clear text; saving must not write it back that way.
    EXPECT_NE (saved["clientKey"].toString(), bridge.getClientKey());
    EXPECT_EQ (saved["entertainmentConfigId"].toString(), livingRoomId);
    EXPECT_EQ (idsOf (saved["channelIds"]), range (3));
    EXPECT_EQ (bridge.getLastStreamAction (livingRoomId), "start");
    // A start request alone does not show that anything is streamed, so the test also waits up to
    // five seconds for packets.
    EXPECT_TRUE (bridge.getStream().waitForPackets (5, 5000));
}

TEST_F (PairingPanel, ReadsWhatTheBridgeFileHoldsWhateverItsShape)
{
    juce::String seventyIds;
    // Builds 0,1,...,69 without a leading comma. Seventy is more than the 64 channels a typed
    // count is cut to when saving, yet the field shows the count as the file has it.
    for (int i = 0; i < 70; ++i)
        seventyIds << (i > 0 ? "," : "") << i;

    struct Case
    {
        juce::String text;
        const char* ip;
        const char* configId;
        const char* channelCount;
    };

    // A number where text is expected is read as its text, while a channel list that is no list
    // counts as absent. An array at the top level has no named entries, so the address inside it
    // is not picked up.
    const Case cases[] = {
        { "{\"bridgeIp\": 5, \"entertainmentConfigId\": \"cfg\"}", "5", "cfg", "" },
        { "{\"channelIds\": [" + seventyIds + "]}", "", "", "70" },
        { "{\"channelIds\": \"0,1,2\"}", "", "", "" },
        { "[\"bridgeIp\", \"10.0.0.1\"]", "", "", "" },
        { "not json", "", "", "" },
    };

    for (const auto& c : cases)
    {
        writeRawBridgeFile (c.text);
        auto access = open();
        EXPECT_EQ (access.ip().getText(), c.ip) << c.text;
        EXPECT_EQ (access.configId().getText(), c.configId) << c.text;
        EXPECT_EQ (access.channelCount().getText(), c.channelCount) << c.text;
        // None of the rows holds credentials, so each of them has to end in the unpaired state.
        EXPECT_EQ (access.status().getText(), "not paired") << c.text;
        EXPECT_EQ (access.hint().getText(), initialHint) << c.text;
        EXPECT_TRUE (actionsEnabled (access)) << c.text;
    }

    // A damaged file reads as an empty one.
    for (const auto& hostile : test::hostileBridgeFiles())
    {
        writeRawBridgeFile (hostile.text());
        auto access = open();
        EXPECT_TRUE (access.ip().getText().isEmpty()) << hostile.fault;
        EXPECT_TRUE (access.channelCount().getText().isEmpty()) << hostile.fault;
        EXPECT_EQ (access.hint().getText(), initialHint) << hostile.fault;
    }

    // A folder in the file's place counts as no file.
    ASSERT_TRUE (bridgeFile().deleteFile());
    // A path that exists is not enough: the panel has to treat a folder like a missing file and
    // open in its first state.
    ASSERT_TRUE (bridgeFile().createDirectory());
    auto access = open();
    EXPECT_TRUE (access.ip().getText().isEmpty());
    EXPECT_EQ (access.status().getText(), "not paired");
    test::pumpMessages (200);
    EXPECT_TRUE (bridge.getRequests().empty());
}

TEST_F (PairingPanel, CredentialsThatCannotBeOpenedCountAsMissing)
{
    // Written while the fixture's home is in place, so the credentials are protected with the key
    // of that user.
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", "someKey", "00AA", "cfg", { 1 }));

    {
        test::ScopedUserHome otherUser;   // another user's key cannot open them
        ASSERT_TRUE (otherUser.getProductFolder().createDirectory());
        // The protected text is carried over as it is, but the key it needs stays behind in the
        // first home.
        ASSERT_TRUE (bridgeFile().copyFileTo (otherUser.getProductFolder().getChildFile ("bridge.json")));

        auto access = open();
        EXPECT_TRUE (access.username().isEmpty());
        EXPECT_TRUE (access.clientKey().isEmpty());
        EXPECT_EQ (access.status().getText(), "not paired");
        EXPECT_EQ (access.hint().getText(), pairAgainHint);
        // The address is not protected, so it survives the loss of the key and need not be typed
        // again.
        EXPECT_EQ (access.ip().getText(), "127.0.0.1");
        // The panel has to go before the block ends, while the home it was opened in is still
        // there.
        panel.reset();
    }

    test::pumpMessages (200);
    EXPECT_TRUE (bridge.getRequests().empty());
}

TEST_F (PairingPanel, ADamagedKeyFileAsksForPairingAgainAndTheNextSaveWorks)
{
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", "someKey", "00AA", "cfg", { 1 }));
    // Comes after the bridge file is written: the credentials were protected while the key was
    // good and can no longer be opened now that it is damaged.
    ASSERT_TRUE (getUserProtectionKeyFile().replaceWithText ("damaged"));

    auto access = open();
    EXPECT_TRUE (access.username().isEmpty());
    EXPECT_EQ (access.status().getText(), "not paired");
    EXPECT_EQ (access.hint().getText(), pairAgainHint);

    // Credentials from a new pairing are saved under a new key.
    access.setCredentials ("newKey", "00BB");
    // The address, the id "cfg" and the count of 1 were filled in from the file. In manual mode
    // those fields are enough for a save without an area list.
    panel->setManualMode (true);
    test::click (access.save());
    // Both outcomes of a save start with this word, whether the stream came up or not; here it
    // matters that the file was written.
    EXPECT_TRUE (access.hint().getText().startsWith ("Saved")) << access.hint().getText();
    EXPECT_EQ (readCredential (savedFile()["username"].toString()), "newKey");
    EXPECT_EQ (readCredential (savedFile()["clientKey"].toString()), "00BB");

    // Credentials in clear text were never protected, so nothing is said about them.
    writeRawBridgeFile ("{\"username\": \"plainKey\", \"clientKey\": \"00CC\"}");
    // The first save proved the new key. This file never needed one, and its credentials are
    // simply taken as present.
    EXPECT_EQ (open().hint().getText(), loadingHint);
}

TEST_F (PairingPanel, PairsAfterTheLinkButtonIsPressedThenSavesAndStreams)
{
    ASSERT_TRUE (bridge.startDtls());
    auto access = open();
    access.ip().setText ("127.0.0.1");

    test::click (access.pair());
    EXPECT_EQ (access.status().getText(), "waiting for link button...");
    // Checked right after the click: the buttons have to be off before the first answer, or a
    // second pairing could be started beside this one.
    EXPECT_TRUE (actionsDisabled (access));

    const juce::String firstWarning = "PRESS the round button on top of your Hue Bridge NOW  -  30s";
    // The first refusal brings the first countdown value, so this text shows that one attempt has
    // already failed.
    ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText() == firstWarning; }, 10000)) << access.hint().getText();
    EXPECT_EQ (access.hint().findColour (juce::Label::textColourId), juce::Colour (BrandColours::orange));
    EXPECT_TRUE (access.hint().getFont().isBold());
    EXPECT_FLOAT_EQ (access.hint().getFont().getHeight(), 12.5f);
    EXPECT_TRUE (actionsDisabled (access));

    // Pressed after the first refusal, so the second attempt is the one that succeeds. That is why
    // two POST requests are expected below.
    bridge.setLinkButtonPressed (true);
    ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText() == areasLoadedHint; }, 10000)) << access.hint().getText();

    EXPECT_EQ (access.status().getText(), "[OK] paired - credentials obtained");
    // The warning style, bold orange at 12.5, has to be undone once the countdown is over, or the
    // ordinary hints would keep looking like warnings.
    EXPECT_FALSE (access.hint().getFont().isBold());
    EXPECT_FLOAT_EQ (access.hint().getFont().getHeight(), 11.0f);
    EXPECT_EQ (access.hint().findColour (juce::Label::textColourId), juce::Colour (BrandColours::dimText));
    EXPECT_EQ (requestCount ("POST", "/api"), 2);
    // No area id was stored before, so nothing matches and the first area is selected.
    EXPECT_EQ (access.areaCombo().getSelectedId(), 1);
    EXPECT_TRUE (actionsEnabled (access));

    test::click (access.save());
    EXPECT_EQ (access.hint().getText(), streamingHint);
    const auto saved = savedFile();
    EXPECT_EQ (readCredential (saved["username"].toString()), bridge.getApplicationKey());
    EXPECT_EQ (saved["entertainmentConfigId"].toString(), livingRoomId);
    EXPECT_EQ (idsOf (saved["channelIds"]), range (3));
    EXPECT_TRUE (bridge.getStream().waitForPackets (5, 5000));
}

TEST_F (PairingPanel, PairingWithoutAnAddressSendsNothing)
{
    auto access = open();
    // Spaces alone count as no address; the check has to look at the trimmed text.
    access.ip().setText ("   ");

    test::click (access.pair());

    EXPECT_EQ (access.hint().getText(), "Discover or enter the bridge IP first.");
    EXPECT_EQ (access.status().getText(), "not paired");
    EXPECT_TRUE (actionsEnabled (access));
    test::pumpMessages (300);
    EXPECT_TRUE (bridge.getRequests().empty());
}

TEST_F (PairingPanel, AFailedRequestEndsPairingAtOnceAndKeepsTheStoredCredentials)
{
    // Without an address in the file, opening sends no area request, so the busy state waited for
    // below belongs to pairing alone.
    writeRawBridgeFile ("{\"username\": \"storedKey\", \"clientKey\": \"00AA\"}");
    auto access = open();
    // With the server stopped the request itself fails, which must not be taken for a refusal and
    // repeated for the whole countdown.
    bridge.stopHttps();
    access.ip().setText ("127.0.0.1");

    test::click (access.pair());
    ASSERT_TRUE (test::pumpUntil ([&] { return ! access.isBusy(); }, 15000));

    EXPECT_TRUE (access.hint().getText().startsWith ("Pairing failed: "));
    // Something has to follow the prefix, so that the user is told a reason.
    EXPECT_GT (access.hint().getText().length(), juce::String ("Pairing failed: ").length());
    EXPECT_FALSE (access.hint().getText().containsIgnoreCase ("link button"));
    EXPECT_EQ (access.status().getText(), "not paired");
    EXPECT_TRUE (actionsEnabled (access));
    // The status goes back to "not paired", but the credentials held before the attempt are not
    // cleared by its failure.
    EXPECT_EQ (access.username(), "storedKey");
    EXPECT_EQ (access.clientKey(), "00AA");
}

TEST_F (PairingPanel, TheTimeOutAfterTheCountdownReadsAsAPairingFailure)
{
    auto access = open();
    access.setCredentials ("earlierKey", "0011");
    // The handlers are called directly, which spares the real waiting time. The busy state that a
    // click on Pair would have set is therefore set by hand, so that its end can be checked.
    panel->setBusy (true);

    for (int seconds = 30; seconds >= 1; --seconds)
    {
        panel->onPairProgress (seconds);
        EXPECT_EQ (access.hint().getText(), "PRESS the round button on top of your Hue Bridge NOW  -  " + juce::String (seconds) + "s");
    }

    // The text is the one the attempt loop gives when its last attempt is refused. The panel has
    // no special case for it and puts the usual prefix in front.
    panel->onPairResult ({ false, {}, {}, "timed out - link button was not pressed" });

    EXPECT_EQ (access.hint().getText(), "Pairing failed: timed out - link button was not pressed");
    EXPECT_EQ (access.status().getText(), "not paired");
    EXPECT_TRUE (actionsEnabled (access));
    EXPECT_EQ (access.username(), "earlierKey");
}

TEST_F (PairingPanel, ClosingDuringTheCountdownStopsTheAttempts)
{
    auto access = open();
    access.ip().setText ("127.0.0.1");
    test::click (access.pair());
    // Waits for the first countdown value, so the panel is closed between two attempts and not
    // before the first one.
    ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText().endsWith ("30s"); }, 10000));

    panel.reset();
    // More than two of the countdown's seconds pass with messages running, so an attempt made
    // after closing would show up as a second request.
    test::pumpMessages (2500);

    EXPECT_EQ (requestCount ("POST", "/api"), 1);
}

TEST_F (PairingPanel, ClosingWhileTheAreasLoadDropsTheResult)
{
    // Atomic because the responder sets it on the server's side while the test reads it from its
    // own thread.
    std::atomic<bool> answered { false };
    bridge.setResponder ([&answered] (const test::HttpExchange&)
    {
        // Holds the reply back long enough for the panel to be destroyed while its request is
        // still open.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        answered = true;
        return test::FakeHttpsServer::makeResponse (200, "{\"errors\": [], \"data\": []}");
    });
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", "someKey", "00AA", "x", { 1 }));

    open();
    panel.reset();

    ASSERT_TRUE (test::pumpUntil ([&] { return answered.load(); }, 10000));
    // The reply has been made by now. Messages run on, so that a result still addressed to the
    // closed panel would be delivered during the test and not after it.
    test::pumpMessages (500);
    EXPECT_EQ (bridge.getRequests().size(), 1u);
}

TEST_F (PairingPanel, DiscoveryTakesTheFirstBridgeOnly)
{
    // Discovery lists what mDNS finds before what SSDP finds.
    test::FakeMdnsService service;
    service.instanceName = "Philips Hue - 000009._hue._tcp.local";
    service.hostName = "hue-000009.local";
    // The two responders use different addresses and different bridge ids, 9 for mDNS and 7 for
    // SSDP, so the address field tells which of them was taken.
    service.addresses = { { 127, 0, 0, 9 } };
    service.bridgeId = "001788fffe000009";
    test::FakeMdnsResponder mdns ({ service });
    test::FakeSsdpResponder ssdp (test::FakeSsdpResponder::bridgeReply ("", "001788FFFE000007"), "127.0.0.7");
    ASSERT_TRUE (mdns.isListening());
    ASSERT_TRUE (ssdp.isListening());

    auto access = open();
    test::click (access.discover());

    EXPECT_EQ (access.hint().getText(), "Searching the local network (SSDP)...");
    EXPECT_TRUE (actionsDisabled (access));
    // Entering an area by hand does not touch the network, so its toggle stays usable during the
    // search.
    EXPECT_TRUE (access.manualToggle().isEnabled());

    ASSERT_TRUE (test::pumpUntil ([&] { return ! access.isBusy(); }, 15000));
    EXPECT_EQ (access.ip().getText(), "127.0.0.9");
    EXPECT_EQ (access.hint().getText(), "Found bridge at 127.0.0.9 - now press the button + Pair.");
    EXPECT_EQ (ssdp.receivedSearches().size(), 1u);   // the SSDP bridge heard the search as well
    EXPECT_TRUE (actionsEnabled (access));
}

TEST_F (PairingPanel, DiscoveryThatFindsNothingAsksForTheAddress)
{
    auto access = open();
    access.ip().setText ("10.0.0.1");
    test::click (access.discover());

    ASSERT_TRUE (test::pumpUntil ([&] { return ! access.isBusy(); }, 15000));
    EXPECT_EQ (access.hint().getText(), "No bridge found on the LAN - type the IP, then Pair.");
    // An unsuccessful search must leave a typed address alone, as the hint sends the user back to
    // that field.
    EXPECT_EQ (access.ip().getText(), "10.0.0.1");
}

TEST_F (PairingPanel, AreasAreListedWithTheirChannelCountsAndAnAreaWithoutChannelsIsNotSaved)
{
    auto access = open();
    access.setCredentials ("key", "00AA");
    access.ip().setText ("127.0.0.2");

    // Handing the areas over directly allows shapes the fake bridge does not list, such as one
    // without channels.
    panel->onAreasLoaded ({ { "id-a", "A", { 1, 2 } }, { "id-b", "B", {} }, { "id-c", "C", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } } });

    ASSERT_EQ (access.areaCombo().getNumItems(), 3);
    const char* texts[] = { "A  (2 ch)", "B  (0 ch)", "C  (10 ch)" };
    for (int i = 0; i < 3; ++i)
    {
        // A JUCE combo box uses id 0 for "nothing selected", so the entries are numbered from 1
        // and the area's index is the id minus one.
        EXPECT_EQ (access.areaCombo().getItemId (i), i + 1);
        EXPECT_EQ (access.areaCombo().getItemText (i), texts[i]);
    }
    EXPECT_EQ (access.areaCombo().getSelectedId(), 1);
    EXPECT_EQ (access.hint().getText(), areasLoadedHint);

    // Id 2 is area B. It can be selected, but with no channels there is nothing to stream to, so
    // saving is refused and no file appears.
    access.areaCombo().setSelectedId (2);
    test::click (access.save());
    EXPECT_EQ (access.hint().getText(), selectAreaHint);
    EXPECT_FALSE (bridgeFile().exists());

    // The last of several matching areas wins.
    access.configId().setText ("dup");
    panel->onAreasLoaded ({ { "dup", "first", { 1 } }, { "other", "second", { 1 } }, { "dup", "third", { 1 } } });
    EXPECT_EQ (access.areaCombo().getSelectedId(), 3);
}

TEST_F (PairingPanel, AnEmptyAreaListSwitchesToManualMode)
{
    auto access = open();
    // With nothing to choose from, the panel opens the manual fields itself, and the toggle then
    // offers the way back.
    panel->onAreasLoaded ({});

    EXPECT_TRUE (access.isManual());
    EXPECT_EQ (access.hint().getText(),
               "No entertainment area found. Create one in the Philips Hue app (Entertainment), or enter it manually.");
    EXPECT_FALSE (access.areaCombo().isVisible());
    EXPECT_TRUE (access.configId().isVisible());
    EXPECT_TRUE (access.channelCount().isVisible());
    EXPECT_EQ (access.manualToggle().getButtonText(), "use detected areas");
}

TEST_F (PairingPanel, TheManualToggleKeepsTheSelectionAndTheFields)
{
    auto access = open();
    panel->onAreasLoaded ({ { "a", "A", { 1 } }, { "b", "B", { 2 } } });
    // Both kinds of input are filled before toggling, so the test shows that switching there and
    // back hides them without clearing either.
    access.areaCombo().setSelectedId (2);
    access.configId().setText ("typed id");
    access.channelCount().setText ("7");

    test::click (access.manualToggle());
    EXPECT_TRUE (access.isManual());
    EXPECT_EQ (access.manualToggle().getButtonText(), "use detected areas");
    test::click (access.manualToggle());

    EXPECT_FALSE (access.isManual());
    EXPECT_EQ (access.manualToggle().getButtonText(), "enter manually");
    EXPECT_EQ (access.areaCombo().getSelectedId(), 2);
    EXPECT_EQ (access.configId().getText(), "typed id");
    EXPECT_EQ (access.channelCount().getText(), "7");
}

struct ManualEntry
{
    const char* configId;
    const char* channelCount;
    const char* savedId;   // nullptr: nothing is saved
    // The count after reading and limiting the typed text; the file then has to hold the ids from
    // 0 up to one less.
    int savedChannels;
};

// Without this GoogleTest would print the struct as raw bytes, and a failed row could not be
// recognised by its input.
void PrintTo (const ManualEntry& entry, std::ostream* os)
{
    *os << "{\"" << entry.configId << "\", \"" << entry.channelCount << "\"}";
}

class ManualSaving : public PairingPanel, public ::testing::WithParamInterface<ManualEntry> {};

TEST_P (ManualSaving, ReadsTheIdAndTheLeadingChannelCount)
{
    const auto entry = GetParam();
    auto access = open();
    access.setCredentials ("key", "00AA");
    access.ip().setText ("127.0.0.2");
    // The fields are saved directly here because manual mode is on; in the other mode a loaded
    // area list would take precedence over them.
    panel->setManualMode (true);
    access.configId().setText (entry.configId);
    access.channelCount().setText (entry.channelCount);

    test::click (access.save());

    // A refused row must not leave a file behind either, so the hint and the disk are both
    // checked.
    if (entry.savedId == nullptr)
    {
        EXPECT_EQ (access.hint().getText(), selectAreaHint);
        EXPECT_FALSE (bridgeFile().exists());
        return;
    }

    // Whether the stream starts is the bus's matter; the panel saved either way.
    EXPECT_TRUE (access.hint().getText() == streamingHint || access.hint().getText() == notStreamingHint);
    const auto saved = savedFile();
    EXPECT_EQ (saved["entertainmentConfigId"].toString(), entry.savedId);
    EXPECT_EQ (idsOf (saved["channelIds"]), range (entry.savedChannels));
}

// Leading digits count and the rest is dropped, so "8x" gives 8 and "x8" gives nothing. Counts
// above 64 are cut to 64, including the twenty-digit one, which does not fit an integer and must
// not wrap round to a wrong or negative count. Zero and negative counts are refused, as is an id
// made of spaces.
INSTANTIATE_TEST_SUITE_P (Table, ManualSaving, ::testing::Values (
    ManualEntry { "  abc  ", "8x", "abc", 8 },
    ManualEntry { "abc", " 12", "abc", 12 },
    ManualEntry { "abc", "100", "abc", 64 },
    ManualEntry { "abc", "+3", "abc", 3 },
    ManualEntry { "abc", "0", nullptr, 0 },
    ManualEntry { "abc", "-5", nullptr, 0 },
    ManualEntry { "abc", "x8", nullptr, 0 },
    ManualEntry { "abc", "99999999999999999999", "abc", 64 },
    ManualEntry { "   ", "8", nullptr, 0 }));

TEST_F (PairingPanel, SavingWithoutAddressOrCredentialsAsksForPairing)
{
    auto access = open();
    panel->setManualMode (true);
    access.configId().setText ("abc");
    access.channelCount().setText ("4");

    // Each of the three saves lacks one thing: first the credentials, then the client key alone,
    // then the address. The area id and count are valid throughout, so the refusal cannot come
    // from them.
    access.ip().setText ("127.0.0.1");
    test::click (access.save());
    EXPECT_EQ (access.hint().getText(), "Pair first (need bridge IP + credentials).");

    access.setCredentials ("key", "");
    test::click (access.save());
    EXPECT_EQ (access.hint().getText(), "Pair first (need bridge IP + credentials).");

    access.setCredentials ("key", "00AA");
    access.ip().setText (" ");
    test::click (access.save());
    EXPECT_EQ (access.hint().getText(), "Pair first (need bridge IP + credentials).");
    EXPECT_FALSE (bridgeFile().exists());
}

TEST_F (PairingPanel, AFailedWriteNamesTheFileAndKeepsThePreviousOne)
{
    auto access = open();
    access.setCredentials ("key", "00AA");
    access.ip().setText ("127.0.0.2");
    panel->setManualMode (true);
    access.configId().setText ("abc");
    access.channelCount().setText ("4");

    // A non-empty folder in the file's place cannot be replaced.
    ASSERT_TRUE (bridgeFile().getChildFile ("keep").create());
    test::click (access.save());

    EXPECT_EQ (access.hint().getText(), "Could not write " + KorvalinSyncProcessor::getBridgeFile().getFullPathName());
    // The file inside is still there, so the failed save did not clear the folder out of its way.
    EXPECT_TRUE (bridgeFile().getChildFile ("keep").existsAsFile());
}

// Values longer than a bridge file holds, pasted into the manual id or listed by a bridge, and pasted bytes
// that decode to characters no UTF-8 file holds, are not saved: the paired file stays, and the setup says why
// instead of reporting it saved.
TEST_F (PairingPanel, ValuesTheBridgeFileCannotHoldKeepThePairedFile)
{
    const juce::String kept = "; the saved file is kept.";
    const auto tooLongHint = "Not saved - these values are too long for bridge.json (8 KiB at most)" + kept;
    const auto notUnicodeHint = "Not saved - these values hold characters that are not valid Unicode, which bridge.json cannot store" + kept;
    // The ids repeat from 0 to 255, so the list is long while each single id stays within one
    // byte.
    std::vector<int32_t> thousandChannels;
    for (int i = 0; i < 1000; ++i)
        thousandChannels.push_back (i % 256);

    ASSERT_TRUE (bridge.writeBridgeFile());
    juce::MemoryBlock previous;
    // The raw bytes are kept, so the later comparison also notices a file that was rewritten with
    // the same meaning.
    ASSERT_TRUE (bridgeFile().loadFileAsData (previous));
    bridge.setEntertainmentAreas ({ { livingRoomId, "Everything", thousandChannels } });

    // The bytes ED A0 80 pasted after an id, as the framework holds them: the surrogate U+D800.
    const juce::juce_wchar pastedSurrogate[] { 'i', 'd', 0xd800, 0 };

    struct Case
    {
        const char* what;
        juce::String manualId;  // empty: the listed area
        juce::String hint;
    };

    // The 9000 characters alone exceed the limit of 8 KiB, which is 8192 bytes. The second row
    // leaves the id empty and saves the listed area with its long channel list. The third is
    // short, so the length cannot be what stops it.
    const Case cases[] {
        { "a manual id of 9000 characters", juce::String::repeatedString ("7", 9000), tooLongHint },
        { "an area of 1000 channels", {}, tooLongHint },
        { "a manual id holding a pasted surrogate", juce::String (juce::CharPointer_UTF32 (pastedSurrogate)), notUnicodeHint },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        auto access = open();
        // The buttons are off until the areas have arrived, so a click before this point would not
        // test the save.
        ASSERT_TRUE (test::pumpUntil ([&] { return access.hint().getText() == areasLoadedHint; }, 10000)) << access.hint().getText();

        if (c.manualId.isNotEmpty())
        {
            panel->setManualMode (true);
            access.configId().setText (c.manualId);
            access.channelCount().setText ("4");
        }

        test::click (access.save());

        EXPECT_EQ (access.hint().getText(), c.hint);
        juce::MemoryBlock now;
        ASSERT_TRUE (bridgeFile().loadFileAsData (now));
        EXPECT_EQ (now, previous);
        // An empty action means that no stream was started: a refused save must not connect with
        // values that were never stored.
        EXPECT_EQ (bridge.getLastStreamAction (livingRoomId), juce::String());

        // Opened again, the setup still holds the paired bridge.
        auto reopened = open();
        // This second open() has replaced the panel, so from here on reopened is the accessor to
        // use and the earlier one is stale.
        EXPECT_EQ (reopened.status().getText(), "[OK] credentials on file");
        EXPECT_EQ (reopened.ip().getText(), "127.0.0.1");
        EXPECT_EQ (reopened.username(), bridge.getApplicationKey());
        // Lets the area request finish before the next round opens another panel.
        ASSERT_TRUE (test::pumpUntil ([&] { return ! reopened.isBusy(); }, 10000));
    }
}

TEST_F (PairingPanel, APairingReplyWithoutAClientKeyStillCountsAsPaired)
{
    auto access = open();
    access.ip().setText ("127.0.0.1");
    panel->setBusy (true);

    // The reply counts as a success with a username but no client key. The username alone is
    // enough to ask for the areas, so the panel stays busy and loads them.
    panel->onPairResult ({ true, bridge.getApplicationKey(), {}, {} });
    EXPECT_EQ (access.status().getText(), "[OK] paired - credentials obtained");
    EXPECT_EQ (access.hint().getText(), "Paired [OK]  loading entertainment areas...");
    EXPECT_TRUE (actionsDisabled (access));

    ASSERT_TRUE (test::pumpUntil ([&] { return ! access.isBusy(); }, 10000));
    test::click (access.save());
    // The missing client key comes to light here: saving needs the address and both credentials,
    // so it asks for pairing although the status says paired.
    EXPECT_EQ (access.hint().getText(), "Pair first (need bridge IP + credentials).");
}

} // namespace
} // namespace korvalin
