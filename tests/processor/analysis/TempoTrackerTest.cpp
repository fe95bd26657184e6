/*
 * Feeds synthetic click tracks to a tracker that takes one onset strength per analysis frame and
 * estimates tempo and beat position. Once enough onsets are stored it makes an estimate at regular
 * intervals; a vote accepts it only if the best tempo stands out, and the reported tempo is the
 * median of recent accepted estimates. The beat clock advances on every frame, at 120 BPM until
 * three estimates are accepted. While the host transport plays, its tempo and position replace the
 * tracker's own in the output frame. The TempoVote tests at the end cover the acceptance rule
 * alone.
 */
#include "processor/analysis/TempoTracker.h"
#include "processor/analysis/TempoVote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace korvalin
{
namespace
{

constexpr double frameRate44 = 44100.0 / 512.0;
constexpr double frameRate48 = 48000.0 / 512.0;

/** Onset strength of a click every 60/bpm seconds: the click's strength lands on the frame that holds it. */
struct PulseTrain
{
    double frameRate;
    double bpm;
    float height = 10.0f;
    double offsetFrames = 0.3;

    // Usually not a whole number: 120 BPM at 86.1328125 frames a second gives 43.066 frames, so
    // the gap between clicks is mostly 43 frames and now and then 44.
    double framesPerBeat() const { return 60.0 * frameRate / bpm; }

    bool hasBeat (int frame) const
    {
        // A beat falls in this frame if the beat count rises between its start and its end. Frame
        // 0 relies on floor rounding down: -0.3 / 43.07 gives -1 and 0.7 / 43.07 gives 0, so it
        // holds the first click. Truncation would give 0 twice and lose it.
        const auto before = std::floor ((frame - offsetFrames) / framesPerBeat());
        const auto after = std::floor ((frame + 1 - offsetFrames) / framesPerBeat());
        return after > before;
    }

    float at (int frame) const { return hasBeat (frame) ? height : 0.0f; }
};

// The first frame is an index into the train, not something the tracker sees. Passing on the
// running total in consecutive calls keeps the click pattern unbroken.
void feed (TempoTracker& tracker, const PulseTrain& train, int firstFrame, int frameCount)
{
    for (int i = firstFrame; i < firstFrame + frameCount; ++i)
        tracker.advance (train.at (i));
}

// Both values must lie in 0 to 1. A phase of 0.98 is then 0.02 away from 0, where plain
// subtraction would report nearly a whole beat.
double circularDistance (double a, double b)
{
    const auto d = std::abs (a - b);
    return std::min (d, 1.0 - d);
}

TEST (TempoTracker, PreparationAtCommonRates)
{
    struct Case { double sampleRate; double f; int minLag; int maxLag; int window; int updateEvery; double period; };
    // The lags are the beat lengths at 180 and 70 BPM, rounded: 60 * 86.1328125 / 180 = 28.7 gives
    // 29, and 73.8 gives 74. The window matches five seconds cut to whole frames, 430.66 becoming
    // 430, and the period is one beat at 120 BPM.
    const Case cases[] {
        { 44100.0, 86.1328125, 29, 74, 430, 14, 43.06640625 },
        { 48000.0, 93.75, 31, 80, 468, 15, 46.875 },
    };

    for (const auto& c : cases)
    {
        TempoTracker tracker;
        tracker.prepare (c.sampleRate / 512.0);
        EXPECT_DOUBLE_EQ (tracker.getFrameRate(), c.f);
        EXPECT_EQ (tracker.getMinLag(), c.minLag);
        EXPECT_EQ (tracker.getMaxLag(), c.maxLag);
        EXPECT_EQ (tracker.getWindow(), c.window);
        EXPECT_EQ (tracker.getUpdateEvery(), c.updateEvery);
        EXPECT_DOUBLE_EQ (tracker.getPeriod(), c.period);
        EXPECT_DOUBLE_EQ (tracker.getBpm(), 120.0);
    }
}

// The real rate would be about 1.95 frames a second, where a beat at 180 BPM is shorter than one
// frame. Raised to 10, the lags become 3 and 9, and five seconds would be only 50 frames, so the
// window takes its lower limit of 64.
TEST (TempoTracker, LowFrameRatesComputeAsIfTenFramesASecond)
{
    TempoTracker tracker;
    tracker.prepare (1000.0 / 512.0);
    EXPECT_DOUBLE_EQ (tracker.getFrameRate(), 10.0);
    EXPECT_EQ (tracker.getMinLag(), 3);
    EXPECT_EQ (tracker.getMaxLag(), 9);
    EXPECT_EQ (tracker.getWindow(), 64);
    EXPECT_EQ (tracker.getUpdateEvery(), 4);
    EXPECT_DOUBLE_EQ (tracker.getPeriod(), 5.0);
}

// The search lags must stay inside the autocorrelation array and the window inside the onset ring at any
// rate a host may set; far above 580 kHz the lags are clamped and no tempo in range can be found.
TEST (TempoTracker, SearchStaysInsideItsArraysAtAnySampleRate)
{
    // The two rates near 580 kHz sit on either side of the clamp: at 582000 the shortest lag
    // rounds to 379, which still fits, while at 583000 it would be 380 and is held at 379.
    const double sampleRates[] { 1000.0, 8000.0, 11025.0, 44100.0, 96000.0, 192000.0, 384000.0,
                                 582000.0, 583000.0, 768000.0, 1.0e6, 2.8224e6, 1.0e9 };

    for (const auto sampleRate : sampleRates)
    {
        SCOPED_TRACE (sampleRate);
        TempoTracker tracker;
        tracker.prepare (sampleRate / 512.0);

        EXPECT_GE (tracker.getMinLag(), 2);
        EXPECT_GE (tracker.getMaxLag(), tracker.getMinLag() + 3);
        EXPECT_LE (tracker.getMaxLag(), TempoTracker::acfSize - 2);
        EXPECT_GE (tracker.getWindow(), 64);
        EXPECT_LE (tracker.getWindow() + tracker.getMaxLag(), TempoTracker::ringSize - 2);

        // Enough frames for a dozen estimates, with clicks at 120 BPM.
        const PulseTrain train { tracker.getFrameRate(), 120.0 };
        // The first three terms are the frames up to the first estimate, 430 + 74 + 3 = 507 at
        // 44.1 kHz; the rest adds twelve update intervals.
        const auto frames = tracker.getWindow() + tracker.getMaxLag() + 3 + 12 * tracker.getUpdateEvery();
        feed (tracker, train, 0, frames);

        const auto bpm = tracker.getBpm();
        EXPECT_TRUE (std::isfinite (bpm));
        EXPECT_GE (bpm, 70.0);
        EXPECT_LE (bpm, 180.0);
        EXPECT_GE (tracker.getPhase(), 0.0);
        EXPECT_LT (tracker.getPhase(), 1.0);
    }
}

TEST (TempoTracker, HighestRatesClampTheSearchAndKeepTheDefaultTempo)
{
    // At 384 kHz a 150 BPM beat lasts 300 frames, inside 250 to 382, yet no estimate is accepted:
    // a single score equals its own mean, a ratio of 1, and acceptance needs 1.2. From 768 kHz on,
    // 150 BPM needs at least 600 frames, beyond the longest lag.
    struct Case { double sampleRate; int minLag; int maxLag; bool tracks; };
    const Case cases[] {
        { 192000.0, 125, 321, true },
        { 384000.0, 250, 382, false },  // lags in range, but a lone surviving candidate never stands out
        { 768000.0, 379, 382, false },
        { 2.8224e6, 379, 382, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        TempoTracker tracker;
        tracker.prepare (c.sampleRate / 512.0);
        EXPECT_EQ (tracker.getMinLag(), c.minLag);
        EXPECT_EQ (tracker.getMaxLag(), c.maxLag);

        const PulseTrain train { tracker.getFrameRate(), 150.0 };
        feed (tracker, train, 0, tracker.getWindow() + tracker.getMaxLag() + 3 + 12 * tracker.getUpdateEvery());

        EXPECT_EQ (tracker.getAcceptedCount() > 0, c.tracks);
        EXPECT_NEAR (tracker.getBpm(), c.tracks ? 150.0 : 120.0, 1.0e-9);
    }
}

TEST (TempoTracker, FirstEstimateOnFrame507AndDefaultTempoUntilThreeAreAccepted)
{
    TempoTracker tracker;
    tracker.prepare (frameRate44);
    const PulseTrain train { frameRate44, 100.0 };

    feed (tracker, train, 0, 506);
    EXPECT_EQ (tracker.getAcceptedCount(), 0);
    EXPECT_DOUBLE_EQ (tracker.getBpm(), 120.0);

    // Until then the beat clock runs at 120 BPM: 1/period per frame.
    EXPECT_NEAR (tracker.getBeats(), 506.0 / 43.06640625, 1.0e-9);
    // 506 / 43.066 is about 11.75 beats, so the phase is the fraction 0.75. The clock moves on
    // every frame, including those before any estimate exists.
    EXPECT_NEAR (tracker.getPhase(), 506.0 / 43.06640625 - std::floor (506.0 / 43.06640625), 1.0e-9);

    feed (tracker, train, 506, 1);
    EXPECT_EQ (tracker.getAcceptedCount(), 1);
    EXPECT_DOUBLE_EQ (tracker.getBpm(), 120.0);

    auto frame = 507;
    // The limit of 1000 frames ends the loop if estimates are never accepted, so the check on the
    // frame number fails instead of the test hanging.
    while (tracker.getAcceptedCount() < 3 && frame < 1000)
    {
        EXPECT_DOUBLE_EQ (tracker.getBpm(), 120.0);
        feed (tracker, train, frame++, 1);
    }

    // The third estimate comes two update intervals after the first and sets the tempo at once.
    EXPECT_EQ (frame, 507 + 2 * 14);
    EXPECT_NEAR (tracker.getBpm(), 100.0, 1.0e-9);
}

TEST (TempoTracker, ClickTracksSettleOnTheirTempoAtBothRates)
{
    const double tempi[] { 70.0, 84.0, 96.0, 100.0, 117.0, 120.0, 128.0, 140.0, 150.0, 174.0, 180.0 };

    for (const auto rate : { frameRate44, frameRate48 })
    {
        for (const auto bpm : tempi)
        {
            SCOPED_TRACE (testing::Message() << rate << " frames/s, " << bpm << " BPM");
            TempoTracker tracker;
            tracker.prepare (rate);
            const PulseTrain train { rate, bpm };
            // Thirty seconds leave far more update intervals than the history has places, so the
            // accepted count must have stopped at the history size.
            const auto frames = static_cast<int> (30.0 * rate);
            feed (tracker, train, 0, frames);

            EXPECT_EQ (tracker.getAcceptedCount(), TempoTracker::historySize);
            // Such a tight tolerance works because candidate tempos are whole numbers of BPM, as
            // are all the tempi tested here. The median is then the exact value, not a measured
            // approximation.
            EXPECT_NEAR (tracker.getBpm(), bpm, 1.0e-9);

            // The phase has locked on: a frame with a click starts a beat.
            for (int i = frames; i < frames + 200; ++i)
            {
                tracker.advance (train.at (i));
                if (train.hasBeat (i))
                {
                    // The distance is circular because the phase may sit just before a beat as
                    // well as just after it. At 120 BPM and 44.1 kHz, 0.08 of a beat is about 3.4
                    // frames.
                    EXPECT_LT (circularDistance (tracker.getPhase(), 0.0), 0.08) << "frame " << i;
                }
            }
        }
    }
}

// With no onsets every score is zero, and a vote in which nothing scored is never accepted. The
// clock therefore keeps its starting period of 46.875 frames and reaches 2000 / 46.875, about
// 42.67 beats.
TEST (TempoTracker, SilenceLeavesTempoAndPhaseRunningAt120)
{
    TempoTracker tracker;
    tracker.prepare (frameRate48);
    for (int i = 0; i < 2000; ++i)
        tracker.advance (0.0f);

    EXPECT_EQ (tracker.getAcceptedCount(), 0);
    EXPECT_DOUBLE_EQ (tracker.getBpm(), 120.0);
    EXPECT_NEAR (tracker.getBeats(), 2000.0 / 46.875, 1.0e-9);
}

TEST (TempoTracker, SwitchedOffItHoldsTheTempoAndStoresNoOnsets)
{
    TempoTracker tracker;
    tracker.prepare (frameRate44);
    feed (tracker, PulseTrain { frameRate44, 100.0 }, 0, 2600);
    ASSERT_NEAR (tracker.getBpm(), 100.0, 1.0e-9);

    tracker.setEnabled (false);
    const auto onsets = tracker.getOnsetCount();
    const auto beats = tracker.getBeats();
    feed (tracker, PulseTrain { frameRate44, 140.0 }, 2600, 2600);

    EXPECT_NEAR (tracker.getBpm(), 100.0, 1.0e-9);
    EXPECT_EQ (tracker.getOnsetCount(), onsets);
    // The clock runs on at the held tempo while tracking is off. An advance of exactly 2600 /
    // period also shows that the 140 BPM clicks did not pull the phase.
    EXPECT_NEAR (tracker.getBeats() - beats, 2600.0 / tracker.getPeriod(), 1.0e-6);

    // Back on, the new tempo takes over once it holds the majority of the last twelve estimates.
    tracker.setEnabled (true);
    feed (tracker, PulseTrain { frameRate44, 140.0 }, 5200, 2600);
    EXPECT_NEAR (tracker.getBpm(), 140.0, 1.0e-9);
}

// Window and longest lag together span 468 + 80 = 548 frames, and seven further estimates take
// about 105 more, so 3000 frames leave ample room for the median to change over.
TEST (TempoTracker, ATempoChangeIsFollowedThroughTheMedian)
{
    TempoTracker tracker;
    tracker.prepare (frameRate48);
    feed (tracker, PulseTrain { frameRate48, 90.0 }, 0, 3000);
    ASSERT_NEAR (tracker.getBpm(), 90.0, 1.0e-9);

    // The onset window must first clear of the old clicks, then seven of twelve estimates must agree.
    feed (tracker, PulseTrain { frameRate48, 132.0 }, 3000, 3000);
    EXPECT_NEAR (tracker.getBpm(), 132.0, 1.0e-9);
}

TEST (TempoTracker, HostTimingWhileTheTransportPlays)
{
    TempoTracker tracker;
    tracker.prepare (frameRate44);
    // These frames move the tracker's own clock to about 2.32 beats. Its phase of 0.32 then
    // differs from the host's values, so the unsynced cases show which source was used.
    for (int i = 0; i < 100; ++i)
        tracker.advance (0.0f);

    struct Case { bool valid; bool playing; double bpm; double ppq; bool synced; double phase; };
    // Phase is the position minus its floor, so -0.25 gives 0.75 and not -0.25. For -1e-12 the
    // result is so close to 1 that it rounds up to 1 as a float, which must become 0 because phase
    // stays below 1. Unsynced rows ignore the phase column.
    const Case cases[] {
        { true, true, 128.0, 16.75, true, 0.75 },
        { true, true, 87.5, -0.25, true, 0.75 },
        { true, true, 140.0, 3.0, true, 0.0 },
        { true, true, 140.0, -1.0e-12, true, 0.0 },  // just below a beat: single precision would give 1
        { true, false, 128.0, 16.75, false, 0.0 },
        { false, true, 128.0, 16.75, false, 0.0 },
        { false, false, 128.0, 16.75, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto frame = AnalysisFrame {};
        tracker.fillFrameTiming (frame, c.valid, c.playing, c.bpm, c.ppq);
        EXPECT_EQ (frame.hostSynced, c.synced);
        EXPECT_DOUBLE_EQ (frame.bpm, c.synced ? c.bpm : 120.0);
        EXPECT_DOUBLE_EQ (frame.beatPosition, c.synced ? c.ppq : tracker.getBeats());
        EXPECT_FLOAT_EQ (frame.beatPhase, static_cast<float> (c.synced ? c.phase : tracker.getPhase()));
        EXPECT_LT (frame.beatPhase, 1.0f);
    }
}

// Only a strictly higher score replaces the best so far. Offered in rising order, 100 displaces
// 90, and 160 with the same score then changes nothing.
TEST (TempoVote, EqualScoresKeepTheSlowerTempo)
{
    TempoVote vote;
    vote.offer (90, 0.5);
    vote.offer (100, 2.0);
    vote.offer (160, 2.0);
    EXPECT_EQ (vote.bestBpm, 100);
    EXPECT_DOUBLE_EQ (vote.best, 2.0);
}

TEST (TempoVote, AcceptanceNeedsTheBestScoreToStandOut)
{
    struct Case { std::initializer_list<double> scores; bool accepted; };
    // The best score is compared with the mean of all scores offered, itself included: 1.1 against
    // 1.033 is 1.06 and fails, while 1.2 against 1.0 just meets the limit. With only zeros or no
    // offers there is no mean to stand out from, so the answer is no.
    const Case cases[] {
        { { 1.0, 1.0, 1.0, 3.0 }, true },   // 3 / 1.5 = 2
        { { 1.2, 0.8 }, true },             // exactly 1.2
        { { 1.0, 1.0, 1.1 }, false },       // 1.06
        { { 0.0, 0.0 }, false },            // nothing scored
        { {}, false },
    };

    for (const auto& c : cases)
    {
        TempoVote vote;
        auto bpm = 70;
        for (const auto score : c.scores)
            vote.offer (bpm++, score);
        EXPECT_EQ (vote.isAccepted(), c.accepted);
    }
}

} // namespace
} // namespace korvalin
