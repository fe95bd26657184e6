#include "processor/KorvalinSyncProcessor.h"
#include "support/DrumPatterns.h"
#include "support/ProcessorFeeding.h"
#include "support/SectionPrinting.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

/** A host transport the test moves by hand. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        return info;
    }

    bool playing = false;
    double bpm = 128.0;
    double ppq = 0.0;
};

int samplesIn (double sampleRate, double seconds)
{
    return static_cast<int> (seconds * sampleRate);
}

std::vector<AnalysisFrame> analyse (const std::vector<float>& samples, double sampleRate)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    return feedProcessor (processor, samples, 512);
}

std::vector<float> mix (std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

std::vector<int> boundaryFrames (const std::vector<AnalysisFrame>& frames)
{
    std::vector<int> boundaries;
    for (const auto& frame : frames)
        if (frame.sectionBoundary)
            boundaries.push_back (frame.frameIndex);
    return boundaries;
}

TEST (TempoSectionPipeline, ClickTracksSettleOnTheirTempoAtBothRates)
{
    struct Rate { double sampleRate; int firstOwnTempoFrame; };
    // The first estimate needs window + longest lag + 3 onsets (507 frames at 44.1 kHz, 551 at 48 kHz);
    // 120 BPM is held until the third accepted estimate, two update intervals later.
    const Rate rates[] { { 44100.0, 507 + 2 * 14 }, { 48000.0, 551 + 2 * 15 } };

    for (const auto& rate : rates)
    {
        for (const auto bpm : { 72.0, 96.0, 123.0, 140.0, 175.0 })
        {
            SCOPED_TRACE (testing::Message() << bpm << " BPM at " << rate.sampleRate << " Hz");
            const auto frames = analyse (signals::clickTrack (rate.sampleRate, bpm, 0.5f, samplesIn (rate.sampleRate, 20.0)),
                                         rate.sampleRate);
            ASSERT_GT (frames.size(), 1500u);

            for (const auto& frame : frames)
            {
                EXPECT_FALSE (frame.hostSynced);
                if (frame.frameIndex < rate.firstOwnTempoFrame)
                {
                    ASSERT_DOUBLE_EQ (frame.bpm, 120.0) << "frame " << frame.frameIndex;
                }
            }

            EXPECT_NEAR (frames[static_cast<size_t> (rate.firstOwnTempoFrame - 1)].bpm, bpm, 1.0e-9);
            EXPECT_NEAR (frames.back().bpm, bpm, 1.0e-9);
        }
    }
}

// At 8 kHz the frames come about 16 times a second; far above 580 kHz every tempo's beat is longer than the
// autocorrelation reaches, so the tracker keeps 120 BPM. Either way every frame's timing stays sane.
TEST (TempoSectionPipeline, ExtremeSampleRatesKeepSaneTiming)
{
    struct Case { double sampleRate; double seconds; double expectedBpm; };
    const Case cases[] { { 8000.0, 30.0, 120.0 }, { 768000.0, 6.0, 120.0 }, { 2822400.0, 2.0, 120.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const auto frames = analyse (signals::clickTrack (c.sampleRate, 150.0, 0.5f, samplesIn (c.sampleRate, c.seconds)),
                                     c.sampleRate);
        ASSERT_FALSE (frames.empty());
        for (const auto& frame : frames)
        {
            ASSERT_TRUE (frame.bpm >= 70.0 && frame.bpm <= 180.0) << frame.bpm;
            ASSERT_TRUE (frame.beatPhase >= 0.0f && frame.beatPhase < 1.0f) << frame.beatPhase;
        }
        EXPECT_NEAR (frames.back().bpm, c.sampleRate < 10000.0 ? 150.0 : c.expectedBpm, 1.0e-9);
    }
}

TEST (TempoSectionPipeline, BeatPhaseWrapsOnTheClicks)
{
    const auto sampleRate = 44100.0;
    const auto bpm = 120.0;
    const auto firstClick = 300;
    const auto frames = analyse (signals::clickTrack (sampleRate, bpm, 0.5f, samplesIn (sampleRate, 20.0), firstClick),
                                 sampleRate);

    // The frame whose hop holds a click should start a beat.
    const auto beatSamples = 60.0 / bpm * sampleRate;
    for (const auto& frame : frames)
    {
        if (frame.frameIndex < 1000)
            continue;
        const auto hopEnd = frame.frameIndex * 512;
        const auto clicksSoFar = std::floor ((hopEnd - firstClick) / beatSamples);
        const auto clickAt = firstClick + clicksSoFar * beatSamples;
        if (clickAt >= hopEnd - 512)
        {
            const auto distance = std::min (frame.beatPhase, 1.0f - frame.beatPhase);
            EXPECT_LT (distance, 0.1f) << "frame " << frame.frameIndex;
        }
    }
}

// Drum patterns settle on the beat when kick and snare share it. Eighth-note hats at 80 or 90 BPM make
// the half beat periodic too, and the comb over 160 or 180 BPM sums twice as many onsets in its window
// than the one at the beat, which outweighs its smaller prior: the tracker reports the double tempo.
// At 150 BPM without hats the kick repeats every two beats and the weak snare onsets keep the one-beat
// lag below half the autocorrelation peak, so the tracker reports the half tempo, 75 BPM.
TEST (TempoSectionPipeline, DrumPatternsSettleOnTheBeatOrAStatedOctave)
{
    struct Case { double bpm; bool hats; bool bass; double expected; };
    const Case cases[] {
        { 100.0, false, false, 100.0 },
        { 100.0, true, true, 100.0 },
        { 128.0, true, false, 128.0 },
        { 150.0, true, true, 150.0 },
        { 80.0, false, false, 80.0 },
        { 80.0, true, false, 160.0 },
        { 90.0, true, true, 180.0 },
        { 150.0, false, false, 75.0 },
    };

    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.bpm << " BPM, hats " << c.hats << ", bass " << c.bass << ", "
                                             << sampleRate << " Hz");
            signals::DrumVoices voices;
            voices.hats = c.hats;
            voices.bass = c.bass;
            const auto frames = analyse (signals::drumPattern (sampleRate, c.bpm, samplesIn (sampleRate, 20.0), voices),
                                         sampleRate);
            EXPECT_NEAR (frames.back().bpm, c.expected, 1.0e-9);
        }
    }
}

TEST (TempoSectionPipeline, HostTempoAndPositionWhileTheTransportPlays)
{
    const auto sampleRate = 44100.0;
    KorvalinSyncProcessor processor;
    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, 512);

    const auto clicks = signals::clickTrack (sampleRate, 100.0, 0.5f, samplesIn (sampleRate, 30.0));
    const auto blockSize = 1024;
    juce::MidiBuffer midi;

    auto playedFrames = 0;
    auto ownFramesAfterStop = 0;
    AnalysisFrame lastOwnBeforePlay;
    const auto framesPerBeat = 60.0 * (sampleRate / 512.0) / 100.0;

    for (int start = 0; start + blockSize <= static_cast<int> (clicks.size()); start += blockSize)
    {
        const auto seconds = start / sampleRate;
        playHead.playing = seconds >= 15.0 && seconds < 22.0;
        playHead.ppq = 16.75 + seconds * 128.0 / 60.0;

        juce::AudioBuffer<float> block (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, clicks.data() + start, blockSize);
        processor.processBlock (block, midi);

        for (const auto& frame : drainFrames (processor))
        {
            EXPECT_EQ (frame.hostSynced, playHead.playing);
            if (playHead.playing)
            {
                ++playedFrames;
                EXPECT_DOUBLE_EQ (frame.bpm, 128.0);
                EXPECT_DOUBLE_EQ (frame.beatPosition, playHead.ppq);
                EXPECT_FLOAT_EQ (frame.beatPhase, static_cast<float> (playHead.ppq - std::floor (playHead.ppq)));
            }
            else if (seconds < 15.0)
            {
                lastOwnBeforePlay = frame;
            }
            else
            {
                // The tracker kept counting underneath at its own tempo, which comes straight back.
                ++ownFramesAfterStop;
                EXPECT_NEAR (frame.bpm, 100.0, 1.0e-9);
                const auto beatsSince = (frame.frameIndex - lastOwnBeforePlay.frameIndex) / framesPerBeat;
                EXPECT_NEAR (frame.beatPosition, lastOwnBeforePlay.beatPosition + beatsSince, 1.0e-6);
            }
        }
    }

    ASSERT_NEAR (lastOwnBeforePlay.bpm, 100.0, 1.0e-9);
    EXPECT_GT (playedFrames, 500);
    EXPECT_GT (ownFramesAfterStop, 500);
    processor.setPlayHead (nullptr);
}

TEST (TempoSectionPipeline, TempoTrackingOffHoldsTheTempoWhileTheBeatClockRuns)
{
    const auto sampleRate = 48000.0;
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (sampleRate, 512);

    auto frames = feedProcessor (processor, signals::clickTrack (sampleRate, 96.0, 0.5f, samplesIn (sampleRate, 20.0)));
    ASSERT_NEAR (frames.back().bpm, 96.0, 1.0e-9);

    setParameter (processor, "optTempoTrack", 0.0f);
    const auto before = frames.back();
    frames = feedProcessor (processor, signals::clickTrack (sampleRate, 150.0, 0.5f, samplesIn (sampleRate, 20.0)));

    auto wraps = 0;
    auto previousPhase = before.beatPhase;
    for (const auto& frame : frames)
    {
        EXPECT_NEAR (frame.bpm, 96.0, 1.0e-9);
        if (frame.beatPhase < previousPhase)
            ++wraps;
        previousPhase = frame.beatPhase;
    }

    // 20 s at 96 BPM is 32 beats; the beat count runs on at the held tempo.
    EXPECT_NEAR (wraps, 32, 1);
    EXPECT_NEAR (frames.back().beatPosition - before.beatPosition, 32.0, 0.1);

    setParameter (processor, "optTempoTrack", 1.0f);
    frames = feedProcessor (processor, signals::clickTrack (sampleRate, 150.0, 0.5f, samplesIn (sampleRate, 25.0)));
    EXPECT_NEAR (frames.back().bpm, 150.0, 1.0e-9);
}

/** Plays `before` until a boundary has passed after its first 10 s, then 17 more novelty steps of it, then
    `after`: the change reaches the novelty kernel's centre just after the 20-step hold-off of that boundary
    has ended. Returns the frame at which the change came and the boundaries after it. */
struct ChangeOutcome
{
    int changeFrame = 0;
    std::vector<int> boundaries;
};

ChangeOutcome playChange (double sampleRate, const std::vector<float>& before, const std::vector<float>& after)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    const auto framesPerStep = static_cast<int> (std::lround (sampleRate / 512.0 / 10.0));

    ChangeOutcome outcome;
    auto lastBoundary = 0;
    auto frame = 0;
    for (size_t start = 0; start + 512 <= before.size(); start += 512)
    {
        for (const auto& f : feedProcessor (processor, { before.begin() + static_cast<long> (start),
                                                         before.begin() + static_cast<long> (start + 512) }))
        {
            frame = f.frameIndex;
            if (f.sectionBoundary)
                lastBoundary = frame;
        }
        if (frame >= sampleRate * 10.0 / 512.0 && lastBoundary > sampleRate * 10.0 / 512.0
            && frame == lastBoundary + 17 * framesPerStep)
            break;
    }

    outcome.changeFrame = frame;
    for (const auto& f : feedProcessor (processor, after))
        if (f.sectionBoundary)
            outcome.boundaries.push_back (f.frameIndex);
    return outcome;
}

// In steady music the novelty's own statistics are so narrow that a boundary comes about as often as the
// hold-off allows; a change is reported when it falls outside that hold-off.
TEST (TempoSectionPipeline, AChangeOfActiveBandsGivesABoundaryAFewStepsLater)
{
    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        const auto length = samplesIn (sampleRate, 30.0);
        const auto lowTones = mix (signals::sine (sampleRate, 55.0, 0.3f, length), signals::sine (sampleRate, 330.0, 0.2f, length));

        signals::DrumVoices lowDrums;
        lowDrums.snare = false;
        lowDrums.bass = true;
        signals::DrumVoices highDrums;
        highDrums.kick = false;
        highDrums.hats = true;

        struct Case { const char* name; std::vector<float> before; std::vector<float> after; };
        const Case cases[] {
            { "broadband noise to low tones", signals::noise (0.2f, length, 3), lowTones },
            { "low tones to broadband noise", lowTones, signals::noise (0.2f, length, 3) },
            // Sparse drums alone vary so much from step to step that a change hardly stands out; over a
            // steady bed it does.
            { "kick and bass to snare and hats over noise",
              mix (signals::drumPattern (sampleRate, 120.0, length, lowDrums), signals::noise (0.05f, length, 5)),
              mix (signals::drumPattern (sampleRate, 120.0, length, highDrums), signals::noise (0.05f, length, 5)) },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << sampleRate << " Hz");
            const auto outcome = playChange (sampleRate, c.before, c.after);
            ASSERT_GT (outcome.changeFrame, 0);
            ASSERT_FALSE (outcome.boundaries.empty());
            EXPECT_GT (outcome.boundaries.front(), outcome.changeFrame);
            EXPECT_LE (outcome.boundaries.front(), outcome.changeFrame + 6 * 9);
        }
    }
}

TEST (TempoSectionPipeline, NoBoundaryBeforeFrame621)
{
    const auto sampleRate = 44100.0;

    // A new band pattern every 1.5 s from the start: novelty everywhere, yet nothing before the history
    // and the statistics are filled.
    std::vector<float> samples;
    const double tones[] { 60.0, 700.0, 4000.0, 150.0, 2500.0, 11000.0 };
    for (int part = 0; part < 6; ++part)
        samples = signals::concat (samples, signals::sine (sampleRate, tones[part], 0.3f, samplesIn (sampleRate, 1.5)));

    const auto frames = analyse (signals::concat (samples, signals::sine (sampleRate, 330.0, 0.3f, samplesIn (sampleRate, 3.0))),
                                 sampleRate);
    const auto boundaries = boundaryFrames (frames);
    ASSERT_FALSE (boundaries.empty());
    EXPECT_GE (boundaries.front(), 621);
}

TEST (TempoSectionPipeline, LoudDrumsAreSustainedAndSilenceReturnsToCalm)
{
    const auto sampleRate = 44100.0;
    signals::DrumVoices voices;
    voices.hats = voices.bass = true;
    const auto music = signals::drumPattern (sampleRate, 120.0, samplesIn (sampleRate, 10.0), voices);
    const auto frames = analyse (signals::concat (music, signals::silence (samplesIn (sampleRate, 4.0))), sampleRate);

    // A loud start reads as sustained after the debounce.
    EXPECT_EQ (frames[10].section, Calm);
    EXPECT_EQ (frames[400].section, Sustained);
    EXPECT_GT (frames[400].sectionIntensity, 0.4f);

    auto firstSilent = 0;
    for (const auto& frame : frames)
    {
        if (frame.silent && firstSilent == 0)
            firstSilent = frame.frameIndex;
        if (firstSilent > 0 && frame.frameIndex >= firstSilent + 24)
        {
            EXPECT_EQ (frame.section, Calm) << "frame " << frame.frameIndex;
        }
    }
    ASSERT_GT (firstSilent, 0);
    EXPECT_LT (frames.back().sectionIntensity, frames[static_cast<size_t> (firstSilent - 1)].sectionIntensity * 0.5f);
}

} // namespace
} // namespace korvalin
