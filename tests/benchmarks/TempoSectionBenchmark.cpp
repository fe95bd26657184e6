#include "processor/analysis/NoveltyDetector.h"
#include "processor/analysis/SectionClassifier.h"
#include "processor/analysis/TempoTracker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace korvalin
{
namespace
{

/** Onset strengths of clicks at `bpm` with a little noise between them, one per frame. */
std::vector<float> onsetStrengths (double frameRate, double bpm, int frames)
{
    std::vector<float> out (static_cast<size_t> (frames));
    const auto framesPerBeat = 60.0 * frameRate / bpm;
    auto seed = 99u;
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const auto beat = std::floor ((i + 1) / framesPerBeat) > std::floor (i / framesPerBeat);
        out[static_cast<size_t> (i)] = (beat ? 20.0f : 0.0f) + static_cast<float> (seed >> 8) / 16777216.0f;
    }
    return out;
}

// One frame of the tempo tracker on average, estimates included (one every 14 or 15 frames).
void tempoTrackerFrame (benchmark::State& state)
{
    const auto frameRate = static_cast<double> (state.range (0)) / 512.0;
    TempoTracker tracker;
    tracker.prepare (frameRate);
    const auto onsets = onsetStrengths (frameRate, 128.0, 4096);
    size_t position = 0;

    for (auto _ : state)
    {
        tracker.advance (onsets[position]);
        position = (position + 1) % onsets.size();
        benchmark::DoNotOptimize (tracker.getPhase());
    }
}

// A frame that runs an estimate: the heaviest frame the tracker has.
void tempoTrackerEstimateFrame (benchmark::State& state)
{
    const auto frameRate = static_cast<double> (state.range (0)) / 512.0;
    TempoTracker tracker;
    tracker.prepare (frameRate);
    const auto onsets = onsetStrengths (frameRate, 128.0, 4096);
    size_t position = 0;

    auto step = [&]
    {
        tracker.advance (onsets[position]);
        position = (position + 1) % onsets.size();
    };

    // The first estimate comes once window + longest lag + 3 onsets are stored, then every updateEvery frames.
    const auto firstEstimate = tracker.getWindow() + tracker.getMaxLag() + 3;
    for (int i = 0; i < firstEstimate + 10 * tracker.getUpdateEvery(); ++i)
        step();

    // Timed by hand around the one frame that estimates, so the frames between are not counted.
    for (auto _ : state)
    {
        for (int i = 1; i < tracker.getUpdateEvery(); ++i)
            step();

        const auto start = std::chrono::steady_clock::now();
        step();
        benchmark::DoNotOptimize (tracker.getPeriod());
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
}

// Section classifier and novelty detector for one frame, a novelty step every ninth frame.
void sectionAndNoveltyFrame (benchmark::State& state)
{
    SectionClassifier classifier;
    NoveltyDetector detector;
    classifier.prepare (44100.0 / 512.0);
    detector.prepare (44100.0 / 512.0);

    AnalysisFrame frame;
    auto counter = 0;

    for (auto _ : state)
    {
        ++counter;
        frame.level = 0.2f + 0.1f * static_cast<float> (counter % 7);
        for (int band = 0; band < 6; ++band)
            frame.bands[band].gated = static_cast<float> ((counter / 40 + band) % 3) * 0.4f;
        classifier.classifySection (frame);
        frame.sectionBoundary = detector.detectNovelty (frame);
        benchmark::DoNotOptimize (frame);
    }
}

BENCHMARK (tempoTrackerFrame)->ArgNames ({ "rate" })->Arg (44100)->Arg (48000)->Unit (benchmark::kNanosecond);
BENCHMARK (tempoTrackerEstimateFrame)->ArgNames ({ "rate" })->Arg (44100)->Arg (48000)->Arg (192000)
    ->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (sectionAndNoveltyFrame)->Unit (benchmark::kNanosecond);

} // namespace
} // namespace korvalin
