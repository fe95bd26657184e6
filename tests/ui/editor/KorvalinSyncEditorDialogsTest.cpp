/*
 * Clicks an editor's Channels and Tune buttons and inspects the dialog windows that result: their
 * panels, sizes and modality, how they pile up, and that they go with the editor. triggerClick
 * only queues a click, so each test runs the message loop before it looks for a dialog. The loop
 * stays still between destroying the editor and checking its dialogs, so their deletion has to be
 * immediate.
 */
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ScopedUserHome.h"
#include "ui/look/BrandColours.h"
#include "ui/panels/ChannelMatrixComponent.h"
#include "ui/panels/TuneComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvalin
{
namespace
{

using test::pumpMessages;

class KorvalinSyncEditorDialogs : public ::testing::Test, protected test::EditorUnderTest
{
protected:
    void TearDown() override
    {
        editor.reset();
        pumpMessages();
    }
};

struct DialogCase
{
    // UTF-8 bytes, so it has to be read with String::fromUTF8.
    const char* title;
    std::function<juce::TextButton& (KorvalinSyncEditorTestAccess&)> button;
    std::function<bool (juce::Component*)> isPanel;
    // Size of the panel inside the window, without the title bar; for Tune the height is 31 * 6 +
    // 612 = 798.
    int width, height;
};

const DialogCase dialogCases[] = {
    { "Korvalin \xe2\x80\x94 Channel Routing",
      [] (KorvalinSyncEditorTestAccess& a) -> juce::TextButton& { return a.channelsButton(); },
      [] (juce::Component* c) { return dynamic_cast<ChannelMatrixComponent*> (c) != nullptr; },
      420, 160 },
    { "Korvalin \xe2\x80\x94 Tune",
      [] (KorvalinSyncEditorTestAccess& a) -> juce::TextButton& { return a.tuneButton(); },
      [] (juce::Component* c) { return dynamic_cast<TuneComponent*> (c) != nullptr; },
      470, 31 * 6 + 612 },
};

TEST_F (KorvalinSyncEditorDialogs, ButtonsOpenTheirPanelsInModalDialogs)
{
    for (const auto& c : dialogCases)
    {
        const auto title = juce::String::fromUTF8 (c.title);
        c.button (access).triggerClick();
        pumpMessages();

        const auto open = access.openDialogs();
        // One in each round, because Escape closed the previous row's dialog.
        ASSERT_EQ (open.size(), 1) << title;
        auto* dialog = open.getFirst();

        EXPECT_EQ (dialog->getName(), title);
        EXPECT_TRUE (c.isPanel (dialog->getContentComponent())) << title;
        EXPECT_EQ (dialog->getContentComponent()->getWidth(), c.width) << title;
        EXPECT_EQ (dialog->getContentComponent()->getHeight(), c.height) << title;
        EXPECT_TRUE (dialog->isCurrentlyModal (false)) << title;
        EXPECT_TRUE (dialog->isUsingNativeTitleBar()) << title;
        EXPECT_FALSE (dialog->isResizable()) << title;
        EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (BrandColours::windowBackground)) << title;
        EXPECT_TRUE (dialog->isOnDesktop()) << title;

        // Escape closes it; the dialog deletes itself and its panel.
        juce::Component::SafePointer<juce::Component> panel (dialog->getContentComponent());
        // Called through Component, where keyPressed is public; the virtual call still reaches the
        // dialog, and no keyboard focus is needed.
        static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessages();
        EXPECT_TRUE (access.openDialogs().isEmpty()) << title;
        EXPECT_EQ (panel.getComponent(), nullptr) << title;
    }
}

TEST_F (KorvalinSyncEditorDialogs, EveryClickOpensAnotherDialog)
{
    // A modal dialog would block a pointer click on the editor, but triggerClick goes past that
    // block. The second Channels click therefore opens a second window: 2 Channels and 1 Tune make
    // 3.
    access.channelsButton().triggerClick();
    access.tuneButton().triggerClick();
    access.channelsButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (access.openDialogs().size(), 3);
}

TEST_F (KorvalinSyncEditorDialogs, ClosingTheEditorClosesItsDialogs)
{
    access.channelsButton().triggerClick();
    access.tuneButton().triggerClick();
    pumpMessages();

    const auto open = access.openDialogs();
    ASSERT_EQ (open.size(), 2);
    // A SafePointer turns null when its component is deleted, so it can be asked after the reset;
    // the raw pointers in the list would dangle.
    juce::Component::SafePointer<juce::DialogWindow> first (open[0]), second (open[1]);
    auto* secondDialog = open[1];
    ASSERT_NE (secondDialog, nullptr);
    juce::Component::SafePointer<juce::Component> panel (secondDialog->getContentComponent());

    editor.reset();

    // Gone at once, with their panels, before the processor they use could go.
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

} // namespace
} // namespace korvalin
