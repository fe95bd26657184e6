/*
 * Drives KorvalinSyncProcessor with generated signals and checks the analysis frames it makes.
 * Samples gather in hops of 512; a full hop gives one numbered frame, which goes to a newest-frame
 * buffer and, while there is room, to a queue in the slot. feedProcessor pushes audio and returns
 * the frames, while AnalysisTestAccess reads inner state such as the hop count and the band
 * followers. Layouts arrive through a buffer written between blocks. Audio follows prepareToPlay,
 * and a partial hop or a settled follower carries over from one feed to the next.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/analysis/OnePoleCoefficients.h"
#include "support/AnalysisTestAccess.h"
#include "support/ProcessorFeeding.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace korvalin
{
namespace
{

using Access = AnalysisTestAccess;

// Returns false if one checked field is NaN or infinite. It walks the whole band array, including
// entries past bandCount, so a bad value in an unused band counts as well.
bool allFinite (const AnalysisFrame& frame)
{
    auto finite = [] (auto v) { return std::isfinite (v); };
    bool ok = finite (frame.bpm) && finite (frame.beatPosition) && finite (frame.beatPhase) && finite (frame.level)
              && finite (frame.crest) && finite (frame.totalFlux) && finite (frame.dropFlash)
              && finite (frame.dynamicsRatio) && finite (frame.hitDensity) && finite (frame.sectionIntensity);

    for (const auto& band : frame.bands)
        ok = ok && finite (band.raw) && finite (band.gated) && finite (band.level) && finite (band.hit);

    for (const auto value : frame.spectrum)
        ok = ok && finite (value);

    return ok;
}

// Compares the band values bit for bit and leaves the other fields to the caller. The return type
// has to be void for ASSERT_EQ, which on a mismatch leaves this helper but not the calling test.
void expectSameFrames (const std::vector<AnalysisFrame>& a, const std::vector<AnalysisFrame>& b)
{
    ASSERT_EQ (a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (std::memcmp (&a[i].bands, &b[i].bands, sizeof (a[i].bands)), 0) << "frame " << i;
}

// The expected numbers follow from the rate. The bin width is rate / 2048, and the refractory time
// is 45 ms: 44100 x 0.045 = 1984.5, cut to 1984. The silence limit is a quarter second of frames:
// 44100 / 512 x 0.25 = 21.5, cut to 21. At 8000 Hz that would be 3.9, yet 4 is expected.
TEST (AnalysisPipeline, RateDerivedValues)
{
    struct Case { double rate; float binHz; int silenceLimit; int refractory; int firstEdge; int lastEdge; };
    // The last edges equal 20000 Hz over the bin width, cut to a whole bin: 20000 / 21.533 = 928.8
    // gives 928. At 8000 Hz the quotient is 5120, beyond the spectrum, and the expected edge stops
    // at 1023. The first edge does not go below 1, even at 96000 Hz where 20 Hz lies under half a
    // bin.
    const Case cases[] {
        { 44100.0, 21.533203125f, 21, 1984, 1, 928 },
        { 48000.0, 23.4375f, 23, 2160, 1, 853 },
        { 96000.0, 46.875f, 46, 4320, 1, 426 },
        { 8000.0, 3.90625f, 4, 360, 5, 1023 },
    };

    for (const auto& c : cases)
    {
        KorvalinSyncProcessor processor;
        processor.prepareToPlay (c.rate, 512);
        // The smoothers step once per frame, not once per sample, so their coefficients are worked
        // out from frames per second: 44100 / 512 is about 86.1.
        const auto frameRate = c.rate / 512.0;

        EXPECT_EQ (Access::sampleRate (processor), c.rate);
        EXPECT_EQ (Access::spectrum (processor).getBinHz(), c.binHz) << c.rate;
        EXPECT_EQ (Access::silenceLimit (processor), c.silenceLimit) << c.rate;
        EXPECT_EQ (Access::transients (processor).getRefractorySamples(), c.refractory) << c.rate;
        EXPECT_EQ (Access::spectrum (processor).getSpectrumEdges()[96], c.lastEdge) << c.rate;
        EXPECT_EQ (Access::spectrum (processor).getSpectrumEdges()[0], c.firstEdge) << c.rate;
        EXPECT_FLOAT_EQ (Access::loudShortCoef (processor), smoothingCoefficient (0.35, frameRate));
        EXPECT_FLOAT_EQ (Access::loudLongCoef (processor), smoothingCoefficient (8.0, frameRate));
        EXPECT_FLOAT_EQ (Access::dropDecay (processor), decayFactor (0.15, frameRate));
        EXPECT_FLOAT_EQ (Access::bands (processor).getLevelFollower (0).riseCoef, smoothingCoefficient (0.3, frameRate));
        EXPECT_EQ (Access::stagingSize (processor), 16384u);
    }
}

// A processor that was never prepared already holds the values of the 48000 Hz row above. Only the
// staging buffer waits for prepareToPlay, hence its size of zero.
TEST (AnalysisPipeline, DefaultsFor48kBeforeTheFirstPrepare)
{
    KorvalinSyncProcessor processor;
    EXPECT_EQ (Access::sampleRate (processor), 48000.0);
    EXPECT_EQ (Access::silenceLimit (processor), 23);
    EXPECT_EQ (Access::spectrum (processor).getSpectrumEdges()[96], 853);
    EXPECT_EQ (Access::stagingSize (processor), 0u);
    EXPECT_EQ (Access::frameCounter (processor), 0);
}

TEST (AnalysisPipeline, FramesEvery512SamplesHoweverTheBlocksAreSplit)
{
    struct Case { std::vector<int> blockSizes; int samples; int frames; int hopCountAfter; };
    // Frames are the samples divided by 512, and the remainder stays in the hop: 1100 = 2 x 512 +
    // 76, and 5000 = 9 x 512 + 392. The 20000-sample block is larger than the 16384 staging size,
    // and still has to give 39 frames with 32 samples over.
    const Case cases[] {
        { { 1100 }, 1100, 2, 76 },
        { { 511 }, 511, 0, 511 },
        { { 512 }, 512, 1, 0 },
        { { 1, 510, 1 }, 512, 1, 0 },
        { { 64 }, 5000, 9, 392 },
        { { 7, 333, 1024, 2 }, 4096, 8, 0 },
        { { 16384 }, 16384, 32, 0 },
        { { 20000 }, 20000, 39, 32 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, since samples left in the hop would otherwise count
        // towards the next case's first frame.
        KorvalinSyncProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        const auto frames = feedProcessor (processor, signals::noise (0.1f, c.samples), c.blockSizes);

        EXPECT_EQ (static_cast<int> (frames.size()), c.frames) << c.samples;
        EXPECT_EQ (Access::hopCount (processor), c.hopCountAfter) << c.samples;
    }
}

TEST (AnalysisPipeline, FrameIndexStartsAtOneAndContinuesAcrossPrepare)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // The extra 100 samples leave a partial hop behind, so the second prepareToPlay has something
    // to drop.
    auto frames = feedProcessor (processor, signals::noise (0.1f, 3 * 512 + 100));
    ASSERT_EQ (frames.size(), 3u);
    EXPECT_EQ (frames[0].frameIndex, 1);
    EXPECT_EQ (frames[2].frameIndex, 3);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (Access::hopCount (processor), 0);  // the partial hop is dropped

    frames = feedProcessor (processor, signals::noise (0.1f, 2 * 512), 256);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].frameIndex, 4);
    EXPECT_EQ (frames[1].frameIndex, 5);
    // The newest-frame buffer and the queue carry the same numbering, so the last queued frame is
    // also the one a reader finds here.
    EXPECT_EQ (processor.frameBuffer.read().frameIndex, 5);
}

// Asks for exact equality, not closeness. Averaging two equal channels returns the same float, (x
// + x) / 2 = x, while a plain sum would double the levels and fail here.
TEST (AnalysisPipeline, IdenticalStereoChannelsAnalyseLikeMono)
{
    const auto signal = signals::concat (signals::noiseBursts (44100.0, 0.05, 0.2, 0.4f, 44100),
                                         signals::sine (44100.0, 440.0, 0.3f, 22050));

    KorvalinSyncProcessor mono, stereo;
    mono.prepareToPlay (44100.0, 512);
    stereo.prepareToPlay (44100.0, 512);

    const auto monoFrames = feedProcessor (mono, signal, 512, 1);
    const auto stereoFrames = feedProcessor (stereo, signal, 512, 2);
    expectSameFrames (monoFrames, stereoFrames);

    for (size_t i = 0; i < monoFrames.size(); ++i)
    {
        EXPECT_EQ (monoFrames[i].level, stereoFrames[i].level);
        EXPECT_EQ (monoFrames[i].transient, stereoFrames[i].transient);
        EXPECT_EQ (std::memcmp (monoFrames[i].spectrum, stereoFrames[i].spectrum, sizeof (monoFrames[i].spectrum)), 0);
    }
}

// Left and right hold different signals, so swapped channels or a mix written back would be
// noticed. The 1500 samples span two full hops, so analysis really runs during the block.
TEST (AnalysisPipeline, TheAudioPassesThroughUntouched)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto left = signals::noise (0.5f, 1500, 11);
    const auto right = signals::sine (44100.0, 1000.0, 0.7f, 1500);
    juce::AudioBuffer<float> buffer (2, 1500);
    buffer.copyFrom (0, 0, left.data(), 1500);
    buffer.copyFrom (1, 0, right.data(), 1500);
    juce::MidiBuffer midi;

    processor.processBlock (buffer, midi);

    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), left.data(), left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (1), right.data(), right.size() * sizeof (float)), 0);
}

TEST (AnalysisPipeline, SilenceAfterTheLimitAndTheGainCountsBeforeTheThreshold)
{
    struct Case { float amplitude; float sensitivity; bool silentAtEnd; };
    // A sine's RMS is its amplitude / 1.414, and the sensitivity multiplies it before the
    // threshold. So 0.0001 x 8 gives about 0.00057, above 0.00015, while 0.001 x 0.1 gives about
    // 0.00007, below it.
    const Case cases[] {
        { 0.0f, 1.0f, true },
        { 0.0001f, 1.0f, true },   // RMS 0.00007 is below 0.00015
        { 0.0001f, 8.0f, false },  // the same signal after the input gain is above
        { 0.01f, 0.1f, false },
        { 0.001f, 0.1f, true },
    };

    for (const auto& c : cases)
    {
        KorvalinSyncProcessor processor;
        setParameter (processor, ParameterIds::sensitivity, c.sensitivity);
        processor.prepareToPlay (44100.0, 512);
        // Forty frames are well past the limit of 21 at this rate, so a quiet signal has time to
        // raise the flag by the last frame.
        const auto frames = feedProcessor (processor, signals::sine (44100.0, 300.0, c.amplitude, 40 * 512));

        ASSERT_EQ (frames.size(), 40u);
        EXPECT_EQ (frames.back().silent, c.silentAtEnd) << c.amplitude << " x " << c.sensitivity;
    }
}

TEST (AnalysisPipeline, SilentFlagRisesOnTheLimitFrameAndDynamicsRatioIsOne)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto loud = feedProcessor (processor, signals::noise (0.3f, 10 * 44100));
    EXPECT_FALSE (loud.back().silent);
    // Shows that the ratio had moved away from one, so finding exactly one later means that
    // silence put it there.
    EXPECT_NE (loud.back().dynamicsRatio, 1.0f);

    // The mean square falls with a 50 ms time constant, so the quiet run starts a few frames in and the
    // flag rises once it has lasted the limit.
    const auto quiet = feedProcessor (processor, signals::silence (150 * 512));
    // If no frame is silent, the search gives the end, index 150, and the upper bound below fails
    // instead of the loop passing with nothing to check.
    const auto firstSilent = std::find_if (quiet.begin(), quiet.end(), [] (const AnalysisFrame& f) { return f.silent; }) - quiet.begin();
    EXPECT_GE (firstSilent, Access::silenceLimit (processor));
    // At 86.1 frames a second, 0.7 s is about 60 frames; with the limit of 21 the flag is due near
    // frame 81, which leaves some margin under 100.
    EXPECT_LT (firstSilent, 100);  // about 0.7 s for the mean square to fall below the threshold, plus the limit

    for (auto i = static_cast<size_t> (firstSilent); i < quiet.size(); ++i)
    {
        EXPECT_TRUE (quiet[i].silent) << i;
        EXPECT_EQ (quiet[i].dynamicsRatio, 1.0f);
        EXPECT_EQ (quiet[i].bands[0].raw, 0.0f);  // the ring is all zeros by now

        // The first silent frame is left out because its predecessor lies outside the checked run.
        // From there on, the level has to fall strictly with each frame.
        if (i > static_cast<size_t> (firstSilent))
        {
            EXPECT_LT (quiet[i].bands[0].level, quiet[i - 1].bands[0].level);
        }
    }
}

TEST (AnalysisPipeline, SilentCountStartsWithTheFirstQuietFrame)
{
    // From zeros after prepare, the first frame already counts: the limit-th frame is the first silent one.
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto frames = feedProcessor (processor, signals::silence (30 * 512));
    const auto limit = static_cast<size_t> (Access::silenceLimit (processor));

    // The limit is 21 at 44100 Hz, so frames 1 to 20 are not silent and frames 21 to 30 are. The
    // index starts at zero, hence i + 1.
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ (frames[i].silent, i + 1 >= limit) << "frame " << i + 1;
}

// The envelope jumps to exactly one on a frame with a transient, and otherwise is the previous
// frame's value times the decay, with nothing else feeding it.
TEST (AnalysisPipeline, ClicksGiveTransientsAndTheDropEnvelope)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto frames = feedProcessor (processor, signals::clickTrack (44100.0, 120.0, 0.8f, 10 * 44100, 1000), 256);
    const auto decay = Access::dropDecay (processor);

    int transients = 0;

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto& frame = frames[i];

        if (frame.transient)
        {
            ++transients;
            EXPECT_EQ (frame.dropFlash, 1.0f);
        }
        else if (i > 0)
        {
            EXPECT_FLOAT_EQ (frame.dropFlash, frames[i - 1].dropFlash * decay);
        }

        // The crest has to stay between 1 and 64 on each frame, including the gaps between clicks,
        // where the signal level gets very small.
        EXPECT_GE (frame.crest, 1.0f);
        EXPECT_LE (frame.crest, 64.0f);
    }

    EXPECT_EQ (transients, 20);  // 120 beats a minute for ten seconds
    EXPECT_GT (frames.back().hitDensity, 0.0f);
}

// Crest is peak over RMS, so a sine gives 1.414 whatever its amplitude: 0.5 / 0.354. A lone click
// has a high peak but little energy, which drives the ratio far up.
TEST (AnalysisPipeline, CrestOfASineAndOfClicks)
{
    KorvalinSyncProcessor sineProcessor, clickProcessor;
    sineProcessor.prepareToPlay (44100.0, 512);
    clickProcessor.prepareToPlay (44100.0, 512);

    const auto sineFrames = feedProcessor (sineProcessor, signals::sine (44100.0, 500.0, 0.5f, 44100));
    EXPECT_NEAR (sineFrames.back().crest, std::sqrt (2.0f), 0.05f);

    const auto clickFrames = feedProcessor (clickProcessor, signals::clickTrack (44100.0, 60.0, 0.9f, 44100 + 200, 44000));
    EXPECT_GT (clickFrames.back().crest, 10.0f);
}

TEST (AnalysisPipeline, BandValuesOfASineInItsBand)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    const auto frames = feedProcessor (processor, signals::sine (44100.0, 1000.0, 0.5f, 2 * 44100));
    const auto& last = frames.back();

    EXPECT_EQ (last.bandCount, 6);
    EXPECT_GT (last.bands[3].raw, 50.0f);       // 500..2000 Hz holds the tone
    EXPECT_LT (last.bands[0].raw, 1.0f);
    EXPECT_GT (last.bands[3].level, 0.9f);      // steady and new: near the top of its range
    // The frame's level is the root of the mean square over the six active bands. If band 3 alone
    // measured 60, the level would be 60 / 2.449, about 24.5.
    EXPECT_FLOAT_EQ (last.level, std::sqrt ((last.bands[0].raw * last.bands[0].raw + last.bands[1].raw * last.bands[1].raw
                                             + last.bands[2].raw * last.bands[2].raw + last.bands[3].raw * last.bands[3].raw
                                             + last.bands[4].raw * last.bands[4].raw + last.bands[5].raw * last.bands[5].raw) / 6.0f));

    // Entries past the band count have to read zero, so a consumer that walks the whole array
    // finds no stale values.
    for (int band = 6; band < maxBands; ++band)
        EXPECT_EQ (last.bands[band].raw, 0.0f);
}

// Builds two bands that meet at the split. Entries from 2 on keep their default edges but lie
// beyond the count, which the next test uses for its case of an inactive band.
BandConfig twoBandLayout (float split)
{
    BandConfig layout = makeDefaultBandConfig();
    layout.count = 2;
    layout.bands[0].loHz = 20.0f;
    layout.bands[0].hiHz = split;
    layout.bands[1].loHz = split;
    layout.bands[1].hiHz = 20000.0f;
    return layout;
}

// Watches the floor of band 1's level follower. It climbs while the noise plays and drops to
// almost nothing on a re-seed, so one comparison tells whether a layout change restarted the
// followers.
TEST (AnalysisPipeline, ReseedOnlyWhenCountOrEdgesChange)
{
    struct Case { const char* what; std::function<void (BandConfig&)> change; bool reseeds; };
    // The edge changes to band 0 and the count change leave band 1's own edges alone, yet its
    // follower has to restart too: a re-seed covers the bands together. A NaN edge counts as a
    // change because NaN compares unequal to the old number.
    const Case cases[] {
        { "nothing", [] (BandConfig&) {}, false },
        { "a name", [] (BandConfig& l) { setBandName (l.bands[0], "Kick"); }, false },
        { "a band beyond the count", [] (BandConfig& l) { l.bands[5].loHz = 1.0f; }, false },
        { "a low edge", [] (BandConfig& l) { l.bands[1].loHz = 900.0f; }, true },
        { "a high edge", [] (BandConfig& l) { l.bands[0].hiHz = 1100.0f; }, true },
        { "the count", [] (BandConfig& l) { l.count = 3; }, true },
        { "a NaN edge", [] (BandConfig& l) { l.bands[0].loHz = std::nanf (""); }, true },
    };

    for (const auto& c : cases)
    {
        KorvalinSyncProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        const auto start = twoBandLayout (1000.0f);
        processor.bandLayoutBuffer.write (start);
        const auto noise = signals::noise (0.3f, 12 * 44100, 5);
        feedProcessor (processor, noise);  // the first layout change itself re-seeds; then ten seconds settle

        const auto floorBefore = Access::bands (processor).getLevelFollower (1).floor;
        // The floor has to have risen well off its seed first; otherwise a re-seed would make no
        // visible drop and the comparison below would prove nothing.
        ASSERT_GT (floorBefore, 0.1f * Access::bands (processor).getLevelFollower (1).peak);

        auto changed = start;
        c.change (changed);
        processor.bandLayoutBuffer.write (changed);
        // Twelve seconds are 529200 samples, or 1033 hops and 304 samples over. Another 512
        // samples therefore complete exactly one frame, and the floor is read right after the new
        // layout was first used.
        feedProcessor (processor, signals::noise (0.3f, 512, 6));

        const auto floorAfter = Access::bands (processor).getLevelFollower (1).floor;
        EXPECT_EQ (floorAfter < 0.01f * floorBefore, c.reseeds) << c.what << ": " << floorBefore << " -> " << floorAfter;
    }
}

TEST (AnalysisPipeline, LayoutChangesWithinOneHopAreAllNoticed)
{
    // Two blocks inside one hop: an edge change and then a name-only change. The flag set by the first
    // block survives the second until the frame consumes it.
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.bandLayoutBuffer.write (twoBandLayout (1000.0f));
    // Leaves 304 samples in the hop. The 100 that follow make 404, still short of 512, so no frame
    // runs between the two layout writes; the 412 after them complete the hop.
    feedProcessor (processor, signals::noise (0.3f, 12 * 44100, 5));
    const auto floorBefore = Access::bands (processor).getLevelFollower (1).floor;

    processor.bandLayoutBuffer.write (twoBandLayout (800.0f));
    feedProcessor (processor, signals::noise (0.3f, 100, 6), 100);
    auto renamed = twoBandLayout (800.0f);
    setBandName (renamed.bands[0], "Renamed");
    processor.bandLayoutBuffer.write (renamed);
    feedProcessor (processor, signals::noise (0.3f, 412, 6), 412);

    EXPECT_LT (Access::bands (processor).getLevelFollower (1).floor, 0.01f * floorBefore);
    // The name takes effect although a name alone does not re-seed, so the active layout is
    // replaced on each write, not just when its edges differ.
    EXPECT_STREQ (Access::activeBands (processor).bands[0].name, "Renamed");
}

// A band of zero width has no range to normalise against. The exact comparisons with zero also
// catch NaN, which is equal to nothing, as a division by that empty range would give.
TEST (AnalysisPipeline, AnEmptyBandMeasuresZero)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    auto layout = makeDefaultBandConfig();
    layout.count = 7;  // band 6 is 0 Hz to 0 Hz
    processor.bandLayoutBuffer.write (layout);
    const auto frames = feedProcessor (processor, signals::noise (0.5f, 44100));

    for (const auto& frame : frames)
    {
        EXPECT_EQ (frame.bandCount, 7);
        EXPECT_EQ (frame.bands[6].raw, 0.0f);
        EXPECT_EQ (frame.bands[6].hit, 0.0f);
    }

    // Only the last frame's level is checked, and against a small bound, which leaves the smoothed
    // value a second to settle.
    EXPECT_LT (frames.back().bands[6].level, 0.01f);
}

TEST (AnalysisPipeline, FullFifoLosesFramesForTheBusOnly)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;
    const auto noise = signals::noise (0.2f, 300 * 512, 9);

    // Nothing drains the slot: 255 frames fit, the rest are lost for the bus.
    for (int block = 0; block < 300; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.copyFrom (0, 0, noise.data() + block * 512, 512);
        buffer.copyFrom (1, 0, noise.data() + block * 512, 512);
        processor.processBlock (buffer, midi);
    }

    // The newest-frame buffer does not depend on the queue: it holds frame 300 even though the
    // queue stopped taking frames after 255.
    EXPECT_EQ (processor.frameBuffer.read().frameIndex, 300);

    // The queue keeps the oldest frames and refuses new ones, so frames 1 to 255 come out in order
    // and the 45 from 256 to 300 are gone.
    const auto queued = drainFrames (processor);
    ASSERT_EQ (queued.size(), 255u);

    for (size_t i = 0; i < queued.size(); ++i)
        EXPECT_EQ (queued[i].frameIndex, static_cast<int> (i) + 1);

    // Once drained, the queue takes frames again. Frames it refused still used up their numbers,
    // so a reader can tell a loss from a jump in the index.
    const auto later = feedProcessor (processor, signals::noise (0.2f, 2 * 512, 10));
    ASSERT_EQ (later.size(), 2u);
    EXPECT_EQ (later[0].frameIndex, 301);  // the bus sees the gap
}

// A recursive smoother that takes in one NaN keeps it for good, since each new value is built from
// the last. The test therefore checks the frames during the bad input and also four seconds of
// normal noise after it.
TEST (AnalysisPipeline, NonFiniteInputDoesNotPoisonTheState)
{
    struct Case { const char* what; float value; };
    const Case cases[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+Inf", std::numeric_limits<float>::infinity() },
        { "-Inf", -std::numeric_limits<float>::infinity() },
        { "huge", 3.0e37f },
    };

    for (const auto& c : cases)
    {
        KorvalinSyncProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        feedProcessor (processor, signals::noise (0.3f, 44100, 2));

        auto bad = signals::noise (0.3f, 2048, 3);
        for (size_t i = 0; i < bad.size(); i += 7)
            bad[i] = c.value;

        // Blocks of 300 do not line up with the hop of 512, so bad samples arrive both at the
        // start and in the middle of hops.
        const auto during = feedProcessor (processor, bad, 300);
        const auto after = feedProcessor (processor, signals::noise (0.3f, 4 * 44100, 4));

        for (const auto& frame : during)
            EXPECT_TRUE (allFinite (frame)) << c.what << " frame " << frame.frameIndex;

        for (const auto& frame : after)
            EXPECT_TRUE (allFinite (frame)) << c.what << " frame " << frame.frameIndex;

        EXPECT_GT (after.back().bands[2].level, 0.0f) << c.what;
        EXPECT_FALSE (after.back().silent) << c.what;
    }
}

TEST (AnalysisPipeline, EmptyBlocksAreSkippedWhole)
{
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    // Set before the empty blocks, so that the slot still holding 1.0 afterwards shows they copied
    // nothing.
    setParameter (processor, ParameterIds::masterBrightness, 0.25f);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    processor.processBlock (noSamples, midi);
    juce::AudioBuffer<float> noChannels (0, 512);
    processor.processBlock (noChannels, midi);

    EXPECT_EQ (processor.slot->masterBrightness.load(), 1.0f);  // not even the mirror ran
    EXPECT_EQ (Access::hopCount (processor), 0);

    // The smallest real block, one channel and one sample, is enough to copy the parameters and to
    // count towards the hop.
    juce::AudioBuffer<float> one (1, 1);
    one.clear();
    processor.processBlock (one, midi);
    EXPECT_FLOAT_EQ (processor.slot->masterBrightness.load(), 0.25f);
    EXPECT_EQ (Access::hopCount (processor), 1);
}

// The copy does not wait for analysis: a block of 64 samples completes no hop, yet the slot has to
// hold each value after it.
TEST (AnalysisPipeline, LightParametersAreMirroredIntoTheSlotEveryBlock)
{
    namespace id = ParameterIds;
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    setParameter (processor, id::masterBrightness, 0.3f);
    setParameter (processor, id::zoneStart, 5.0f);
    setParameter (processor, id::zoneCount, 7.0f);
    setParameter (processor, id::mergePolicy, 2.0f);
    setParameter (processor, id::brightnessFloor, 0.4f);
    setParameter (processor, id::punch, 0.9f);
    setParameter (processor, id::dynamics, 0.2f);
    setParameter (processor, id::effectMode, 3.0f);
    setParameter (processor, id::optColorRotate, 1.0f);
    setParameter (processor, id::optDropFlash, 0.0f);
    setParameter (processor, id::optAutoStrobe, 1.0f);
    setParameter (processor, id::optRoamCalm, 0.0f);
    setParameter (processor, id::optHueBreath, 0.0f);
    setParameter (processor, id::strobeThreshold, 0.5f);

    // Neighbouring bands get different effects, 0 to 4 and then 0 again, so a mix-up between
    // adjacent indices would show.
    for (int band = 0; band < maxBands; ++band)
        setParameter (processor, id::bandEffect (band), static_cast<float> (band % 5));

    feedProcessor (processor, signals::silence (64), 64);
    // The reference is kept across both feeds, so the second round of checks also shows that the
    // values change in place in the same slot.
    const auto& slot = *processor.slot;

    EXPECT_FLOAT_EQ (slot.masterBrightness.load(), 0.3f);
    EXPECT_EQ (slot.zoneStart.load(), 5);
    EXPECT_EQ (slot.zoneCount.load(), 7);
    EXPECT_EQ (slot.mergePolicy.load(), 2);
    EXPECT_FLOAT_EQ (slot.brightnessFloor.load(), 0.4f);
    EXPECT_FLOAT_EQ (slot.punch.load(), 0.9f);
    EXPECT_FLOAT_EQ (slot.dynamics.load(), 0.2f);
    EXPECT_EQ (slot.effectMode.load(), 3);
    EXPECT_TRUE (slot.optColorRotate.load());
    EXPECT_FALSE (slot.optDropFlash.load());
    EXPECT_TRUE (slot.optAutoStrobe.load());
    EXPECT_FALSE (slot.optRoamCalm.load());
    EXPECT_FALSE (slot.optHueBreath.load());
    EXPECT_FLOAT_EQ (slot.strobeThreshold.load(), 0.5f);

    for (int band = 0; band < maxBands; ++band)
        EXPECT_EQ (slot.bandEffect[static_cast<size_t> (band)].load(), band % 5) << band;

    // The next block picks up a change.
    setParameter (processor, id::zoneStart, 9.0f);
    setParameter (processor, id::optDropFlash, 1.0f);
    feedProcessor (processor, signals::silence (64), 64);
    EXPECT_EQ (slot.zoneStart.load(), 9);
    EXPECT_TRUE (slot.optDropFlash.load());
}

/** A play head whose answer a test sets. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

// The steps run on one processor and build on each other. A missing tempo or position keeps the
// last known one: step three has no position and keeps 4.5, and step four has no tempo and keeps
// 100. With no position at all, the valid and playing flags fall, but both numbers stay.
TEST (AnalysisPipeline, HostPositionIsReadOncePerBlockAndAbsentValuesAreKept)
{
    KorvalinSyncProcessor processor;
    FakePlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (Access::hostBpm (processor), 120.0);

    struct Step { bool present; bool playing; std::optional<double> bpm; std::optional<double> ppq;
                  bool valid; bool expectPlaying; double expectBpm; double expectPpq; };
    const Step steps[] {
        { false, false, {}, {}, false, false, 120.0, 0.0 },
        { true, true, 128.0, 4.5, true, true, 128.0, 4.5 },
        { true, false, 100.0, {}, true, false, 100.0, 4.5 },  // stopped: the tempo still tracks
        { true, true, {}, 8.0, true, true, 100.0, 8.0 },
        { false, false, {}, {}, false, false, 100.0, 8.0 },
    };

    for (const auto& step : steps)
    {
        // Clears the previous step's answer, so a step without a position really presents an empty
        // one to the processor.
        head.position = {};

        if (step.present)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (step.playing);
            if (step.bpm) info.setBpm (*step.bpm);
            if (step.ppq) info.setPpqPosition (*step.ppq);
            head.position = info;
        }

        feedProcessor (processor, signals::silence (64), 64);
        EXPECT_EQ (Access::hostPositionValid (processor), step.valid);
        EXPECT_EQ (Access::hostPlaying (processor), step.expectPlaying);
        EXPECT_EQ (Access::hostBpm (processor), step.expectBpm);
        EXPECT_EQ (Access::hostPpq (processor), step.expectPpq);
    }

    // Preparing again is what forgets the remembered tempo and position, back to 120 and 0.
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (Access::hostBpm (processor), 120.0);
    EXPECT_EQ (Access::hostPpq (processor), 0.0);
    // The play head is declared after the processor and so is destroyed first; detaching it keeps
    // the processor from holding a dangling pointer.
    processor.setPlayHead (nullptr);
}

} // namespace
} // namespace korvalin

namespace korvalin
{
namespace
{

TEST (AnalysisPipelineThreads, AudioThreadWithLayoutWriterEditorAndBusReaders)
{
    // The audio thread analyses while the message thread changes the layout, an editor reads the
    // newest frame and the bus drains the slot: all hand-offs are lock-free and must stay consistent.
    KorvalinSyncProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    // 400 blocks of 256 samples are 102400 samples, or exactly 200 frames. That is under the 255
    // the queue can hold, so no frame is lost even if the bus thread gets no time until the end.
    const auto signal = signals::noiseBursts (44100.0, 0.05, 0.25, 0.5f, 256 * 400, 21);
    std::atomic<bool> done { false };
    // Each of these plain variables is touched by one thread while it runs, and is read here only
    // after the joins, which order the accesses. Only the done flag is shared live, so it alone is
    // atomic.
    int lastEditorIndex = 0, lastBusIndex = 0, busFrames = 0;
    bool editorOrdered = true, busOrdered = true;

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> block (2, 256);

        for (int b = 0; b < 400; ++b)
        {
            block.copyFrom (0, 0, signal.data() + b * 256, 256);
            block.copyFrom (1, 0, signal.data() + b * 256, 256);
            processor.processBlock (block, midi);
        }

        done = true;
    });

    std::thread editor ([&]
    {
        while (! done)
        {
            const auto index = processor.frameBuffer.read().frameIndex;
            // The editor may read the same frame twice or miss some, so its index only has to
            // avoid going back. The bus below has to see each number exactly once.
            editorOrdered = editorOrdered && index >= lastEditorIndex;
            lastEditorIndex = index;
        }
    });

    std::thread busThread ([&]
    {
        AnalysisFrame frame;

        // The flag is set after the last block, so once it is seen no new frame can arrive, and
        // the second condition lets the loop empty the queue before it ends.
        while (! done || processor.slot->frameFifo.getNumReady() > 0)
        {
            while (processor.slot->popFrame (frame))
            {
                busOrdered = busOrdered && frame.frameIndex == lastBusIndex + 1;
                lastBusIndex = frame.frameIndex;
                ++busFrames;
            }
        }
    });

    // The split moves from 200 to 500 Hz in steps of 50 and then starts over, so each write
    // differs from the one before it and counts as an edge change.
    for (int change = 0; change < 50; ++change)
        processor.bandLayoutBuffer.write (twoBandLayout (200.0f + 50.0f * static_cast<float> (change % 7)));

    // The threads have to be joined before the test can return, because destroying a std::thread
    // that is still joinable ends the process. The checks therefore come after this point.
    audio.join();
    editor.join();
    busThread.join();

    EXPECT_TRUE (editorOrdered);
    EXPECT_TRUE (busOrdered);
    EXPECT_EQ (busFrames, 200);
    EXPECT_EQ (processor.frameBuffer.read().frameIndex, 200);
}

} // namespace
} // namespace korvalin
