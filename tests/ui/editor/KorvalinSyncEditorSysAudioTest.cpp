/*
 * Drives the standalone editor's Sys Audio button against a private sound server and checks the
 * caption, its colour and the status line. A click travels through the message loop to the
 * processor, which sets its flag and runs the capture; the editor learns the outcome only by
 * polling in refreshFromProcessor, so tests keep refreshing while they wait. The flag says what
 * was asked for, while the caption also tells whether the capture has got going. The status line
 * separately reports when no audio device is calling the processor, a judgement AudioCallbackWatch
 * makes from a call count and a clock.
 */
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/PulseServerFixture.h"
#include "support/ScopedUserHome.h"
#include "support/WaitFor.h"
#include "ui/editor/AudioCallbackWatch.h"
#include "ui/editor/StatusLine.h"
#include "ui/editor/StatusLineFit.h"
#include "ui/look/BrandColours.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

/** The standalone program's editor, with a private sound server whose default output is a null sink. */
class KorvalinSyncEditorSysAudio : public test::PulseServerFixture
{
protected:
    // The order matters: capture is switched off while the processor and server still exist, the
    // editor goes before the processor it refers to, and the server stops last. The processor is
    // null when a test ended before openEditor, for instance because the server did not start.
    void TearDown() override
    {
        if (processor != nullptr)
            processor->setSystemAudioEnabled (false);
        editor.reset();
        processor.reset();
        server.stop();
    }

    // The standalone wrapper type is what makes the button usable, as the plug-in hides it. The
    // processor is prepared, but nothing calls processBlock unless a test does so itself.
    void openEditor()
    {
        processor = makeProcessorFor (juce::AudioProcessor::wrapperType_Standalone);
        processor->prepareToPlay (44100.0, 512);
        editor = std::make_unique<KorvalinSyncEditor> (*processor);
        access = std::make_unique<KorvalinSyncEditorTestAccess> (*editor);
    }

    juce::TextButton& button() { return access->sysAudioButton(); }
    juce::String status() { return getStatusLineText (access->statusLabel()); }
    juce::Colour captionColour() { return button().findColour (juce::TextButton::textColourOffId); }

    /** Refreshes (as the vertical blank would) until the caption reads `caption`. */
    bool refreshUntilCaption (const juce::String& caption, int timeoutMs)
    {
        // The refresh belongs inside the polled condition, because the caption changes only during
        // a refresh; waiting without it would run into the timeout.
        return test::waitFor ([&]
        {
            editor->refreshFromProcessor();
            return button().getButtonText() == caption;
        }, timeoutMs);
    }

    // Declared first so that it is destroyed last and the temporary home outlasts the processor
    // and editor.
    test::ScopedUserHome home;
    std::unique_ptr<KorvalinSyncProcessor> processor;
    std::unique_ptr<KorvalinSyncEditor> editor;
    std::unique_ptr<KorvalinSyncEditorTestAccess> access;
};

TEST_F (KorvalinSyncEditorSysAudio, ClickSwitchesCaptureAndTheCaptionFollows)
{
    ASSERT_TRUE (server.start ({ test::NullSink { "korvalin_editor_out" } }));
    openEditor();

    editor->refreshFromProcessor();
    EXPECT_EQ (button().getButtonText(), "Sys Audio");
    EXPECT_EQ (captionColour(), juce::Colour (BrandColours::dimText));

    button().triggerClick();
    test::pumpMessages (10);
    EXPECT_TRUE (processor->systemAudioEnabled.load());
    ASSERT_NE (processor->systemCapture, nullptr);

    // The flag was already set by the click, but the capture starts in its own time, so ON may
    // take several refreshes. Switching off below needs just one.
    ASSERT_TRUE (refreshUntilCaption ("Sys Audio: ON", 5000)) << button().getButtonText();
    EXPECT_EQ (captionColour(), juce::Colour (BrandColours::green));
    EXPECT_TRUE (processor->systemCapture->isRunning());

    button().triggerClick();
    test::pumpMessages (10);
    EXPECT_FALSE (processor->systemAudioEnabled.load());
    editor->refreshFromProcessor();
    EXPECT_EQ (button().getButtonText(), "Sys Audio");
    EXPECT_EQ (captionColour(), juce::Colour (BrandColours::dimText));
}

TEST_F (KorvalinSyncEditorSysAudio, WithNoAudioDeviceCallingTheProcessorTheStatusLineSaysWhereToPickOne)
{
    ASSERT_TRUE (server.start ({ test::NullSink { "korvalin_editor_out" } }));
    openEditor();
    const auto noDevice = makeNoAudioDeviceLine();

    // Sys Audio on, the capture running, but no audio device calls the processor.
    button().triggerClick();
    test::pumpMessages (10);
    ASSERT_TRUE (refreshUntilCaption ("Sys Audio: ON", 5000)) << button().getButtonText();
    // The note needs the call count to stand still for a while first, so it appears later than the
    // ON caption. The two are independent: the button stays green and ON while the note shows.
    ASSERT_TRUE (test::waitFor ([&] { editor->refreshFromProcessor(); return status() == noDevice; }, 5000)) << status();
    EXPECT_TRUE (noDevice.contains ("Options")) << noDevice;
    EXPECT_TRUE (noDevice.contains ("Audio/MIDI Settings")) << noDevice;
    EXPECT_EQ (button().getButtonText(), "Sys Audio: ON");
    EXPECT_EQ (captionColour(), juce::Colour (BrandColours::green));

    // Once the device calls the processor again the stream state is back.
    juce::AudioBuffer<float> block (2, 512);
    // The block is silent, since it is the call that counts and not the sound in it.
    block.clear();
    juce::MidiBuffer midi;
    ASSERT_TRUE (test::waitFor ([&]
    {
        processor->processBlock (block, midi);
        editor->refreshFromProcessor();
        return status() == "idle   |   1 instance(s)";
    }, 5000)) << status();

    // Switched off, the note does not come back, whatever calls the processor.
    button().triggerClick();
    test::pumpMessages (10);
    ASSERT_FALSE (processor->systemAudioEnabled.load());
    const auto offSince = juce::Time::getMillisecondCounter();
    // No processBlock runs in this loop, so the count stands still for more than twice the quiet
    // period, long enough to bring the note up if capture were still on. Each refresh on the way
    // is checked, not just the last.
    ASSERT_TRUE (test::waitFor ([&]
    {
        editor->refreshFromProcessor();
        EXPECT_EQ (status(), "idle   |   1 instance(s)");
        return juce::Time::getMillisecondCounter() - offSince > 2 * AudioCallbackWatch::quietMilliseconds;
    }, 10000));
}

TEST (AudioCallbackWatch, QuietOnlyAfterTheCountHasStoodStillForASecond)
{
    AudioCallbackWatch watch;
    // The arguments are the number of calls so far and the time in milliseconds. The limit is
    // inclusive: 1999 - 1000 = 999 is not yet quiet, 2000 - 1000 = 1000 is.
    EXPECT_FALSE (watch.isQuiet (5, 1000));    // the first look starts the clock
    EXPECT_FALSE (watch.isQuiet (5, 1999));
    EXPECT_TRUE (watch.isQuiet (5, 2000));
    EXPECT_FALSE (watch.isQuiet (6, 2100));    // a call came
    EXPECT_FALSE (watch.isQuiet (6, 3099));
    EXPECT_TRUE (watch.isQuiet (6, 3100));

    // The millisecond counter wraps at 32 bits, so elapsed time has to be an unsigned difference.
    // From 0xfffffe00 to 0x100 is 0x300 = 768 ms, not quiet; to 0x300 it is 0x500 = 1280 ms,
    // quiet.
    AudioCallbackWatch acrossTheWrap;
    EXPECT_FALSE (acrossTheWrap.isQuiet (0xffffffffu, 0xfffffe00u));
    EXPECT_FALSE (acrossTheWrap.isQuiet (0xffffffffu, 0x00000100u));
    EXPECT_TRUE (acrossTheWrap.isQuiet (0xffffffffu, 0x00000300u));
    // The call count wraps as well, from 0xffffffff to 0. A different count means a call came,
    // even when the new number is smaller.
    EXPECT_FALSE (acrossTheWrap.isQuiet (0u, 0x00000400u));
}

TEST_F (KorvalinSyncEditorSysAudio, SwitchedOnWithoutASoundServerWaitsInOrange)
{
    // Has to be in place before the click, so that the capture finds no server from its first
    // attempt.
    test::ScopedNoSoundServer noServer;
    openEditor();

    button().triggerClick();
    test::pumpMessages (10);
    // The flag stays on without a server, which is how the waiting caption differs from the
    // switched-off one.
    ASSERT_TRUE (processor->systemAudioEnabled.load());

    // The capture keeps retrying; the caption says so for as long as it does.
    for (int i = 0; i < 20; ++i)
    {
        editor->refreshFromProcessor();
        EXPECT_EQ (button().getButtonText(), "Sys Audio: ...");
        EXPECT_EQ (captionColour(), juce::Colour (BrandColours::orange));
        juce::Thread::sleep (10);
    }
}

} // namespace
} // namespace korvalin
