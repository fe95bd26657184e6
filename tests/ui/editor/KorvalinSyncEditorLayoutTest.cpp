/*
 * Pins down where the editor puts its controls and what state they start in, as a standalone
 * program and as a plug-in. One table drives the geometry: each row builds an editor for its
 * wrapper, sizes it, picks one component and compares its bounds. The other tests cover the size
 * limits, the button that depends on the wrapper, the captions, the links between controls and
 * parameters, and the editor the processor creates.
 */
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvalin
{
namespace
{

using Wrapper = juce::AudioProcessor::WrapperType;
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;
// VST3 stands in for the plug-in wrappers in these tests.
constexpr auto plugIn = juce::AudioProcessor::wrapperType_VST3;

using test::EditorUnderTest;

using Pick = std::function<juce::Component& (KorvalinSyncEditorTestAccess&)>;

struct BoundsCase
{
    const char* name;
    Wrapper wrapper;
    int width, height;
    Pick component;
    // Relative to the component's parent, as getBounds gives it, not to the screen.
    juce::Rectangle<int> expected;
};

// These functions widen each control to juce::Component&, so that one Pick signature serves
// buttons, labels, sliders and the analyzer alike.
juce::Component& analyzer (KorvalinSyncEditorTestAccess& a) { return a.analyzer(); }
juce::Component& effectBox (KorvalinSyncEditorTestAccess& a) { return a.effectBox(); }
juce::Component& sensitivityLabel (KorvalinSyncEditorTestAccess& a) { return a.sensitivityLabel(); }
juce::Component& sensitivitySlider (KorvalinSyncEditorTestAccess& a) { return a.sensitivitySlider(); }
juce::Component& brightnessLabel (KorvalinSyncEditorTestAccess& a) { return a.brightnessLabel(); }
juce::Component& brightnessSlider (KorvalinSyncEditorTestAccess& a) { return a.brightnessSlider(); }
juce::Component& connectButton (KorvalinSyncEditorTestAccess& a) { return a.connectButton(); }
juce::Component& setupButton (KorvalinSyncEditorTestAccess& a) { return a.setupButton(); }
juce::Component& channelsButton (KorvalinSyncEditorTestAccess& a) { return a.channelsButton(); }
juce::Component& tuneButton (KorvalinSyncEditorTestAccess& a) { return a.tuneButton(); }
juce::Component& sysAudioButton (KorvalinSyncEditorTestAccess& a) { return a.sysAudioButton(); }
juce::Component& statusLabel (KorvalinSyncEditorTestAccess& a) { return a.statusLabel(); }
juce::Component& helpButton (KorvalinSyncEditorTestAccess& a) { return a.helpButton(); }

// The rows show what follows the window's edges. The spectrum takes up the slack in both
// directions: its width is the window's less 36 and its height the window's less 312, so 680 x 560
// gives 644 x 248 and 560 x 440 gives 524 x 128. The rows below it keep their distance from the
// bottom, with Connect at height - 56. Help keeps to the right edge at width - 48, and the status
// label ends at width - 56.
TEST (KorvalinSyncEditorLayout, BoundsAtTheInitialMinimumAndMaximumSizes)
{
    // Without Sys Audio the status label moves left by that button's 80 pixels and its gap of 6,
    // from 394 to 308, and grows by the same 86: 230 becomes 316 at the initial size.
    const BoundsCase cases[] = {
        { "effect box",         standalone, 680, 560, effectBox,         { 546, 76, 116, 26 } },
        { "spectrum",           standalone, 680, 560, analyzer,          { 18, 156, 644, 248 } },
        { "sensitivity label",  standalone, 680, 560, sensitivityLabel,  { 18, 428, 92, 20 } },
        { "sensitivity slider", standalone, 680, 560, sensitivitySlider, { 118, 428, 536, 20 } },
        { "brightness label",   standalone, 680, 560, brightnessLabel,   { 18, 468, 92, 20 } },
        { "brightness slider",  standalone, 680, 560, brightnessSlider,  { 118, 468, 536, 20 } },
        { "connect",            standalone, 680, 560, connectButton,     { 18, 504, 84, 32 } },
        { "setup",              standalone, 680, 560, setupButton,       { 105, 504, 56, 32 } },
        { "channels",           standalone, 680, 560, channelsButton,    { 164, 504, 80, 32 } },
        { "tune",               standalone, 680, 560, tuneButton,        { 247, 504, 50, 32 } },
        { "sys audio",          standalone, 680, 560, sysAudioButton,    { 303, 504, 80, 32 } },
        { "status",             standalone, 680, 560, statusLabel,       { 394, 498, 230, 44 } },
        { "help",               standalone, 680, 560, helpButton,        { 632, 504, 30, 32 } },

        { "plug-in status",     plugIn,     680, 560, statusLabel,       { 308, 498, 316, 44 } },
        { "plug-in tune",       plugIn,     680, 560, tuneButton,        { 247, 504, 50, 32 } },
        { "plug-in help",       plugIn,     680, 560, helpButton,        { 632, 504, 30, 32 } },

        { "min effect box",     standalone, 560, 440, effectBox,         { 426, 76, 116, 26 } },
        { "min spectrum",       standalone, 560, 440, analyzer,          { 18, 156, 524, 128 } },
        { "min sensitivity",    standalone, 560, 440, sensitivitySlider, { 118, 308, 416, 20 } },
        { "min connect",        standalone, 560, 440, connectButton,     { 18, 384, 84, 32 } },
        { "min sys audio",      standalone, 560, 440, sysAudioButton,    { 303, 384, 80, 32 } },
        { "min help",           standalone, 560, 440, helpButton,        { 512, 384, 30, 32 } },
        { "min status",         standalone, 560, 440, statusLabel,       { 394, 378, 110, 44 } },
        { "min plug-in status", plugIn,     560, 440, statusLabel,       { 308, 378, 196, 44 } },

        { "max effect box",     standalone, 1200, 1000, effectBox,       { 1066, 76, 116, 26 } },
        { "max spectrum",       standalone, 1200, 1000, analyzer,        { 18, 156, 1164, 688 } },
        { "max brightness",     standalone, 1200, 1000, brightnessSlider, { 118, 908, 1056, 20 } },
        { "max connect",        standalone, 1200, 1000, connectButton,   { 18, 944, 84, 32 } },
        { "max help",           standalone, 1200, 1000, helpButton,      { 1152, 944, 30, 32 } },
        { "max status",         standalone, 1200, 1000, statusLabel,     { 394, 938, 750, 44 } },
        { "max plug-in status", plugIn,     1200, 1000, statusLabel,     { 308, 938, 836, 44 } },
    };

    for (const auto& c : cases)
    {
        // A new editor for each row, since the wrapper is given at construction and no size may
        // carry over from the row before.
        EditorUnderTest t (c.wrapper);
        // setSize lays out the children before it returns, so the bounds can be read without
        // running the message loop.
        t.editor->setSize (c.width, c.height);
        EXPECT_EQ (c.component (t.access).getBounds(), c.expected) << c.name;
    }
}

TEST (KorvalinSyncEditorLayout, StartsAtItsInitialSizeWithinItsLimits)
{
    EditorUnderTest t (plugIn);
    EXPECT_EQ (t.editor->getWidth(), 680);
    EXPECT_EQ (t.editor->getHeight(), 560);
    EXPECT_TRUE (t.editor->isResizable());

    auto* constrainer = t.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These limits are also the "min" and "max" sizes in the bounds table; if one changes, the
    // other has to follow.
    EXPECT_EQ (constrainer->getMinimumWidth(), 560);
    EXPECT_EQ (constrainer->getMinimumHeight(), 440);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1000);
}

TEST (KorvalinSyncEditorLayout, SysAudioButtonOnlyInTheStandaloneProgram)
{
    EditorUnderTest program (standalone);
    EXPECT_TRUE (program.access.sysAudioButton().isVisible());

    for (auto wrapper : { plugIn, juce::AudioProcessor::wrapperType_Undefined })
    {
        EditorUnderTest plugin (wrapper);
        EXPECT_FALSE (plugin.access.sysAudioButton().isVisible());
        // In a plug-in the button is hidden but remains a child of the editor, so code that refers
        // to it still finds it.
        EXPECT_EQ (plugin.access.sysAudioButton().getParentComponent(), plugin.editor.get());
    }
}

TEST (KorvalinSyncEditorLayout, ControlsStartAsTheirCaptionsAndParametersSay)
{
    EditorUnderTest t (standalone);
    auto& a = t.access;

    EXPECT_EQ (a.connectButton().getButtonText(), "Connect");
    EXPECT_EQ (a.setupButton().getButtonText(), "Setup");
    EXPECT_EQ (a.channelsButton().getButtonText(), "Channels");
    EXPECT_EQ (a.tuneButton().getButtonText(), "Tune");
    EXPECT_EQ (a.sysAudioButton().getButtonText(), "Sys Audio");
    EXPECT_EQ (a.helpButton().getButtonText(), "?");
    EXPECT_EQ (a.helpButton().getTooltip(), "Help & support - opens https://support.korvalin.example/sync");
    EXPECT_TRUE (a.sysAudioButton().getTooltip().startsWith ("Analyse whatever this computer is playing"));
    EXPECT_EQ (a.sensitivityLabel().getText(), "SENSITIVITY");
    EXPECT_EQ (a.brightnessLabel().getText(), "BRIGHTNESS");
    // The text before this test runs the message loop or refreshes the editor; the Connect tests
    // read it after refreshFromProcessor, when it also carries the instance count.
    EXPECT_EQ (a.statusLabel().getText(), "idle");

    ASSERT_EQ (a.effectBox().getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (a.effectBox().getItemText (i), juce::StringArray ({ "Direct", "Pulse", "Strobe", "Wave" })[i]);

    // The attachments: a control moved by the user reaches its parameter, a parameter set by the host its control.
    a.effectBox().setSelectedId (3, juce::sendNotificationSync);
    // The third item, Strobe, has index 2, and the raw parameter value counts from 0 as the index
    // does.
    EXPECT_EQ (t.processor->parameters.getRawParameterValue ("effectMode")->load(), 2.0f);

    // Synchronous notification calls the attachment before setValue returns, so the parameter can
    // be read on the next line.
    a.brightnessSlider().setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (t.processor->parameters.getRawParameterValue ("masterBrightness")->load(), 0.25f);

    setParameter (*t.processor, "sensitivity", 2.0f);
    // The opposite direction may go through an asynchronous update, so the loop runs before the
    // slider is read.
    test::pumpMessages (20);
    EXPECT_NEAR (a.sensitivitySlider().getValue(), 2.0, 1.0e-3);

    // This toggle belongs to the analyzer, not directly to the editor, yet it drives a parameter
    // of the same processor; on reads as 1.
    a.analyzer().autoToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (t.processor->parameters.getRawParameterValue ("optAutoGate")->load(), 1.0f);
    EXPECT_EQ (a.sensitivitySlider().getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (a.sensitivitySlider().getSliderStyle(), juce::Slider::LinearHorizontal);
}

TEST (KorvalinSyncEditorLayout, ProcessorCreatesThisEditor)
{
    // Declared first so that it is destroyed last, after the editor and the processor.
    test::ScopedUserHome home;
    auto processor = makeProcessorFor (plugIn);
    ASSERT_TRUE (processor->hasEditor());
    // createEditor hands ownership to the caller. Declared after the processor, the editor is
    // destroyed before it, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    EXPECT_NE (dynamic_cast<KorvalinSyncEditor*> (editor.get()), nullptr);
    // Compares addresses: the child has to use the very instance the editor uses, which the next
    // check shows is the program's own look and not JUCE's default.
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->getChildComponent (0)->getLookAndFeel());
    EXPECT_NE (dynamic_cast<KorvalinLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

} // namespace
} // namespace korvalin
