/*
 * Checks that the system audio switch makes the analysis hear what the computer plays in place of
 * the track, and that switching off brings the track back. Two tests run without a sound server
 * and cover the capture's rate, its lifetime and the silence it leaves. The third plays a tone on
 * a test server and searches the analysis frames for it while blocks are fed at real-time pace.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "support/ProcessorFeeding.h"
#include "support/PulseServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{
namespace
{

using test::NullSink;

TEST (SystemAudioInput, SwitchStartsAt48000UntilPreparedAndKeepsTheCaptureObject)
{
    test::ScopedNoSoundServer noServer;
    KorvalinSyncProcessor processor;

    processor.setSystemAudioEnabled (true);
    ASSERT_NE (processor.systemCapture, nullptr);
    EXPECT_TRUE (processor.systemAudioEnabled.load());
    EXPECT_EQ (processor.systemCapture->getTargetRate(), 48000.0);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.systemCapture->getTargetRate(), 44100.0);

    // The address is kept to show that switching off and on again reuses the capture object
    // instead of building another.
    auto* capture = processor.systemCapture.get();
    processor.setSystemAudioEnabled (false);
    EXPECT_FALSE (processor.systemAudioEnabled.load());
    EXPECT_EQ (processor.systemCapture.get(), capture);

    // Preparing while switched off leaves the capture stopped at its old rate.
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.systemCapture->getTargetRate(), 44100.0);

    // The first call picks up the 96000 Hz that was prepared while the switch was off. The second
    // must change nothing.
    processor.setSystemAudioEnabled (true);
    processor.setSystemAudioEnabled (true);
    EXPECT_EQ (processor.systemCapture.get(), capture);
    EXPECT_TRUE (processor.systemAudioEnabled.load());
    EXPECT_EQ (processor.systemCapture->getTargetRate(), 96000.0);
}

TEST (SystemAudioInput, WithoutASoundServerTheAnalysisSeesSilenceNotTheTrack)
{
    test::ScopedNoSoundServer noServer;
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.setSystemAudioEnabled (true);

    // The track is a constant 0.5 for one second, so a silent last frame means that the track did
    // not reach the analysis.
    const auto frames = feedProcessor (processor, std::vector<float> (44100, 0.5f), 512);
    ASSERT_FALSE (frames.empty());
    EXPECT_TRUE (frames.back().silent);
    EXPECT_EQ (*std::max_element (std::begin (frames.back().spectrum), std::end (frames.back().spectrum)), 0.0f);
}

/** The spectrum band (of 96, 20 Hz to 20 kHz) that holds `frequency`. */
int spectrumBandOf (double frequency)
{
    // The range spans three decades, so log10 (f / 20) / 3 runs from 0 to 1. For 1000 Hz that is
    // 1.699 / 3, times 96 gives 54.4, hence band 54. The frequency must be at least 20 and below
    // 20000 for a result from 0 to 95.
    return static_cast<int> (std::floor (96.0 * std::log10 (frequency / 20.0) / 3.0));
}

/** Runs the processor in real time on a silent track for up to `milliseconds`, until `accept` takes a frame. */
template <typename Accept>
bool runSilentTrackUntil (KorvalinSyncProcessor& processor, double sampleRate, int milliseconds, Accept accept)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double samplesDone = 0.0;

    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
    {
        // Keep pace with the clock, as an audio device would.
        if (samplesDone > (juce::Time::getMillisecondCounterHiRes() - start) * sampleRate / 1000.0)
        {
            juce::Thread::sleep (2);
            continue;
        }

        // The processor works in place, so the block is cleared again to keep the track silent
        // whatever the last call left in it.
        block.clear();
        processor.processBlock (block, midi);
        // At 44100 Hz a block stands for about 11.6 ms, and the loop sleeps whenever it has fed
        // more than the elapsed time allows.
        samplesDone += 512.0;

        for (const auto& frame : drainFrames (processor))
            if (accept (frame))
                return true;
    }

    return false;
}

using SystemAudioInputWithServer = test::PulseServerFixture;

TEST_F (SystemAudioInputWithServer, FramesShowWhatTheComputerPlaysWhileTheTrackIsSilent)
{
    constexpr double toneHz = 1000.0;
    ASSERT_TRUE (server.start ({ NullSink { "speakers", "s16le", 48000, 2 } }));
    const auto tone = server.playTone ("speakers", toneHz, 0.5f);
    ASSERT_NE (tone, nullptr);

    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.setSystemAudioEnabled (true);
    ASSERT_TRUE (processor.systemAudioEnabled.load());

    const int toneBand = spectrumBandOf (toneHz);
    auto showsTone = [toneBand] (const AnalysisFrame& frame)
    {
        const auto* loudest = std::max_element (std::begin (frame.spectrum), std::end (frame.spectrum));
        // One band of leeway accepts a peak in 53 to 55 for this tone. The level test keeps a
        // faint peak in the right place from passing as the tone.
        return std::abs (static_cast<int> (loudest - std::begin (frame.spectrum)) - toneBand) <= 1 && *loudest > 1.0f;
    };

    // The time is an upper limit that gives the capture room to start, as the run ends with the
    // first matching frame.
    EXPECT_TRUE (runSilentTrackUntil (processor, 44100.0, 6000, showsTone)) << "no frame showed the system tone";

    // A new rate restarts the capture, which goes on delivering the same tone.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.systemCapture->getTargetRate(), 48000.0);
    EXPECT_TRUE (runSilentTrackUntil (processor, 48000.0, 3000, showsTone)) << "the tone was lost after the rate change";

    // Switched off, the analysis is back on the silent track.
    processor.setSystemAudioEnabled (false);
    // A cleared track must give a spectrum of exactly zero. Frames that still show the tone are
    // passed over until one does or the two seconds are up.
    EXPECT_TRUE (runSilentTrackUntil (processor, 48000.0, 2000, [] (const AnalysisFrame& frame)
    {
        return *std::max_element (std::begin (frame.spectrum), std::end (frame.spectrum)) == 0.0f;
    }));
}

} // namespace
} // namespace korvalin
