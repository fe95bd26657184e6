#include "support/FakeBridgeFixture.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ScopedUserHome.h"
#include "support/WaitFor.h"
#include "ui/look/BrandColours.h"
#include "ui/setup/PairingComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvalin
{
namespace
{

using test::pumpMessages;

/** A plug-in editor and a fake bridge on the real ports of 127.0.0.1, inside the test's own network namespace. */
class KorvalinSyncEditorConnect : public test::FakeBridgeFixture
{
protected:
    void SetUp() override
    {
        test::FakeBridgeFixture::SetUp();

        if (HasFatalFailure())
            return;

        settings = bridge.makeStreamSettings();
        processor = makeProcessorFor (juce::AudioProcessor::wrapperType_VST3);
        editor = std::make_unique<KorvalinSyncEditor> (*processor);
        access = std::make_unique<KorvalinSyncEditorTestAccess> (*editor);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->disconnectBridge();

        access.reset();
        editor.reset();
        pumpMessages (50);
        processor.reset();
        test::FakeBridgeFixture::TearDown();
    }

    /** Refreshes every 10 ms, as the display would, until `condition` holds. */
    template <typename Condition>
    bool refreshUntil (Condition condition, int timeoutMs = 10000)
    {
        return test::waitFor ([&]
        {
            editor->refreshFromProcessor();
            return condition();
        }, timeoutMs);
    }

    juce::String status() const { return access->statusLabel().getText(); }
    juce::String connectCaption() const { return access->connectButton().getButtonText(); }

    test::ScopedUserHome home;
    BridgeSettings settings;
    std::unique_ptr<KorvalinSyncProcessor> processor;
    std::unique_ptr<KorvalinSyncEditor> editor;
    std::unique_ptr<KorvalinSyncEditorTestAccess> access;
};

TEST_F (KorvalinSyncEditorConnect, ConnectStreamsAndDisconnectStops)
{
    ASSERT_TRUE (bridge.startDtls());
    ASSERT_TRUE (bridge.writeBridgeFile());
    editor->refreshFromProcessor();
    EXPECT_EQ (connectCaption(), "Connect");
    EXPECT_EQ (status(), "idle   |   1 instance(s)");

    access->connectButton().triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (processor->bus->isStreaming());
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "start");

    editor->refreshFromProcessor();
    EXPECT_EQ (connectCaption(), "Disconnect");
    ASSERT_TRUE (refreshUntil ([&] { return status() == "STREAMING | bridge connected   |   1 instance(s)"; }))
        << status();
    ASSERT_TRUE (bridge.getStream().waitForPackets (5, 5000));

    // The strip shows the bus's lights: one per channel, dark while no audio reaches the bus.
    ASSERT_TRUE (refreshUntil ([&] { return access->lightCount() == settings.channelCount; }));
    for (int light = 0; light < settings.channelCount; ++light)
    {
        EXPECT_EQ (access->swatchLevels()[light], 0.0f) << light;
        EXPECT_EQ (access->swatchColours()[light], BrandColours::panel) << light;
    }

    // Identify flashes the second light white at full brightness; the strip shows what was sent.
    processor->identifyChannel (1);
    ASSERT_TRUE (refreshUntil ([&] { return access->swatchLevels()[1] == 1.0f; }, 3000));
    const auto flashed = juce::Colour (access->swatchColours()[1]);
    EXPECT_GE (std::min ({ flashed.getRed(), flashed.getGreen(), flashed.getBlue() }), 250);
    EXPECT_EQ (access->swatchLevels()[0], 0.0f);

    access->connectButton().triggerClick();
    pumpMessages (10);
    EXPECT_FALSE (processor->bus->isStreaming());
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "stop");

    editor->refreshFromProcessor();
    EXPECT_EQ (connectCaption(), "Connect");
    EXPECT_EQ (status(), "idle   |   1 instance(s)");

    // Back on the local preview: the floor lights every channel again.
    for (int light = 0; light < settings.channelCount; ++light)
        EXPECT_NEAR (access->swatchLevels()[light], 0.12f, 1.0e-5f) << light;
}

TEST_F (KorvalinSyncEditorConnect, WithoutASessionTheStatusSaysConnecting)
{
    // The REST side answers, the streaming side does not.
    ASSERT_TRUE (bridge.writeBridgeFile());
    access->connectButton().triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (processor->bus->isStreaming());

    editor->refreshFromProcessor();
    EXPECT_TRUE (status().startsWith ("connecting... ")) << status();
    EXPECT_TRUE (status().endsWith ("   |   1 instance(s)")) << status();
    EXPECT_EQ (connectCaption(), "Disconnect");
}

TEST_F (KorvalinSyncEditorConnect, StreamingStatusReplacesTheHint)
{
    ASSERT_TRUE (bridge.startDtls());
    access->connectButton().triggerClick();
    pumpMessages (10);
    const auto hintStart = juce::String::fromUTF8 ("Add bridge.json \xe2\x86\x92 ");
    ASSERT_TRUE (status().startsWith (hintStart)) << status();

    // The bridge setup saves the file and connects; the editor's next refreshes show the stream.
    ASSERT_TRUE (bridge.writeBridgeFile());
    ASSERT_TRUE (processor->connectFromSavedBridge());
    ASSERT_TRUE (refreshUntil ([&] { return status().startsWith ("STREAMING"); }, 5000)) << status();
}

TEST_F (KorvalinSyncEditorConnect, ClosingTheEditorClosesTheBridgeSetup)
{
    // Credentials on file: the panel asks the bridge for its areas as it opens.
    ASSERT_TRUE (bridge.writeBridgeFile());
    access->setupButton().triggerClick();
    pumpMessages (10);

    const auto open = access->openDialogs();
    ASSERT_EQ (open.size(), 1);
    EXPECT_EQ (open[0]->getName(), juce::String::fromUTF8 ("Korvalin \xe2\x80\x94 Bridge Setup"));
    auto* panel = dynamic_cast<PairingComponent*> (open[0]->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 460);
    EXPECT_EQ (panel->getHeight(), 440);

    juce::Component::SafePointer<juce::DialogWindow> dialog (open[0]);
    access.reset();
    editor.reset();
    EXPECT_EQ (dialog.getComponent(), nullptr);

    // Whatever the area request brings back now finds no panel.
    pumpMessages (1500);
    SUCCEED();
}

} // namespace
} // namespace korvalin
