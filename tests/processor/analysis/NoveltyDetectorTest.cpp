#include "processor/analysis/NoveltyDetector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvalin
{
namespace
{

constexpr double frameRate44 = 44100.0 / 512.0;

/** A frame whose gated band values are 0.8 on the listed bands and 0 elsewhere. */
AnalysisFrame frameWithBands (std::initializer_list<int> activeBands, int bandCount = 6)
{
    auto frame = AnalysisFrame {};
    frame.bandCount = bandCount;
    for (const auto band : activeBands)
        frame.bands[band].gated = 0.8f;
    return frame;
}

/** Runs the detector over frames 1..lastFrame, taking each frame from `frameAt`; returns the boundary frames. */
template <typename FrameSource>
std::vector<int> boundaryFrames (NoveltyDetector& detector, int lastFrame, FrameSource frameAt)
{
    std::vector<int> boundaries;
    for (int frame = 1; frame <= lastFrame; ++frame)
        if (detector.detectNovelty (frameAt (frame)))
            boundaries.push_back (frame);
    return boundaries;
}

TEST (NoveltyDetector, CheckerboardKernel)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    EXPECT_NEAR (detector.getKernel (0, 0), 0.0468f, 0.0001f);
    EXPECT_NEAR (detector.getKernel (3, 3), 0.9394f, 0.0001f);
    EXPECT_NEAR (detector.getKernel (3, 4), -0.9394f, 0.0001f);
    EXPECT_NEAR (detector.getKernel (7, 0), -0.0468f, 0.0001f);

    for (int i = 0; i < 8; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            EXPECT_EQ (detector.getKernel (i, j) > 0.0f, (i < 4) == (j < 4)) << i << ", " << j;
            EXPECT_FLOAT_EQ (detector.getKernel (i, j), detector.getKernel (j, i));
            EXPECT_FLOAT_EQ (detector.getKernel (i, j), detector.getKernel (7 - i, 7 - j));
        }
    }
}

TEST (NoveltyDetector, StepsAboutTenTimesASecond)
{
    struct Case { double sampleRate; int framesPerStep; };
    const Case cases[] { { 44100.0, 9 }, { 48000.0, 9 }, { 96000.0, 19 }, { 8000.0, 2 }, { 1000.0, 1 },
                         { 768000.0, 150 }, { 0.0, 1 } };

    for (const auto& c : cases)
    {
        NoveltyDetector detector;
        detector.prepare (c.sampleRate / 512.0);
        EXPECT_EQ (detector.getFramesPerStep(), c.framesPerStep) << c.sampleRate;
    }
}

TEST (NoveltyDetector, EarliestBoundaryFallsOnStep69)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    // The pattern changes at step 65 (frame 585), so the change sits in the kernel's centre at step 69.
    const auto boundaries = boundaryFrames (detector, 700, [] (int frame)
    {
        return frame <= 576 ? frameWithBands ({ 0, 1, 2 }) : frameWithBands ({ 3, 4, 5 });
    });

    EXPECT_EQ (boundaries, std::vector<int> { 621 });
    EXPECT_EQ (detector.getHistoryRows(), 64);
}

TEST (NoveltyDetector, NoBoundaryBeforeTheHistoryAndStatisticsAreFilled)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    // A new random pattern every step: plenty of novelty, but none can be reported before frame 621.
    std::uint32_t seed = 12345;
    auto random = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float> (seed >> 8) / 16777216.0f;
    };

    auto current = AnalysisFrame {};
    const auto boundaries = boundaryFrames (detector, 620, [&] (int frame)
    {
        if (frame % 9 == 0)
            for (int band = 0; band < 6; ++band)
                current.bands[band].gated = random() < 0.5f ? 0.0f : random();
        return current;
    });

    EXPECT_TRUE (boundaries.empty());
}

/** Frames of a pattern that moves to another band at each of the given steps (steps of 9 frames). */
AnalysisFrame frameOfChangingPattern (int frame, std::initializer_list<int> changeSteps)
{
    const auto step = (frame + 8) / 9;
    auto band = 0;
    for (const auto change : changeSteps)
        if (step >= change)
            ++band;
    return frameWithBands ({ band });
}

TEST (NoveltyDetector, APatternChangeGivesABoundaryAStepLater)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    // Bass bands for 20 s, then the high bands take over at frame 1800 (step 200). After a steady
    // stretch the statistics are flat, so the first rise of the novelty already stands out.
    const auto boundaries = boundaryFrames (detector, 2400, [] (int frame)
    {
        return frame < 1800 ? frameWithBands ({ 0, 1 }) : frameWithBands ({ 4, 5 });
    });

    EXPECT_EQ (boundaries, std::vector<int> { 201 * 9 });
}

TEST (NoveltyDetector, TheNoveltyPeaksWhenTheChangeReachesTheKernelCentre)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    float novelty[8] {};
    for (int frame = 1; frame <= 107 * 9; ++frame)
    {
        detector.detectNovelty (frameOfChangingPattern (frame, { 100 }));
        if (frame % 9 == 0 && frame / 9 >= 100)
            novelty[frame / 9 - 100] = detector.getLastNovelty();
    }

    // Steps 100..107: nothing until the change enters the kernel's rows, a peak four steps on, then back.
    EXPECT_NEAR (novelty[0], 0.0f, 1.0e-6f);
    for (int i = 1; i < 4; ++i)
        EXPECT_LT (novelty[i], novelty[i + 1]);
    for (int i = 4; i < 7; ++i)
        EXPECT_GT (novelty[i], novelty[i + 1]);
    EXPECT_NEAR (novelty[4], 11.5f, 0.1f);
    EXPECT_NEAR (novelty[1], novelty[7], 1.0e-4f);
}

TEST (NoveltyDetector, HoldOffCountsTwentySteps)
{
    struct Case { int secondChange; std::vector<int> boundarySteps; };
    const Case cases[] {
        { 110, { 101, 134 } },  // 10 steps after the first boundary: suppressed; the next change is not
        { 116, { 101, 134 } },  // its peak would come 19 steps after the boundary: still suppressed
        { 117, { 101, 121 } },  // its peak comes 20 steps after: reported, and now the third is too close
    };

    for (const auto& c : cases)
    {
        NoveltyDetector detector;
        detector.prepare (frameRate44);
        const auto frames = boundaryFrames (detector, 150 * 9, [&] (int frame)
        {
            return frameOfChangingPattern (frame, { 100, c.secondChange, 130 });
        });

        std::vector<int> steps;
        for (const auto frame : frames)
        {
            EXPECT_EQ (frame % 9, 0);
            steps.push_back (frame / 9);
        }
        EXPECT_EQ (steps, c.boundarySteps) << "second change at step " << c.secondChange;
    }
}

TEST (NoveltyDetector, StepsSinceTheLastBoundaryAreCounted)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);
    EXPECT_EQ (detector.getStepsSinceBoundary(), 100);

    boundaryFrames (detector, 101 * 9, [] (int frame) { return frameOfChangingPattern (frame, { 100 }); });
    EXPECT_EQ (detector.getStepsSinceBoundary(), 1);

    // Frames between steps leave the count alone.
    boundaryFrames (detector, 8, [] (int) { return frameWithBands ({ 1 }); });
    EXPECT_EQ (detector.getStepsSinceBoundary(), 1);
    detector.detectNovelty (frameWithBands ({ 1 }));
    EXPECT_EQ (detector.getStepsSinceBoundary(), 2);
}

TEST (NoveltyDetector, SilenceAndSteadyPatternsCarryNoNovelty)
{
    for (const auto& pattern : { frameWithBands ({}), frameWithBands ({ 0, 3 }) })
    {
        NoveltyDetector detector;
        detector.prepare (frameRate44);
        const auto boundaries = boundaryFrames (detector, 1200, [&] (int) { return pattern; });
        EXPECT_TRUE (boundaries.empty());
        EXPECT_NEAR (detector.getLastNovelty(), 0.0f, 1.0e-5f);
    }
}

TEST (NoveltyDetector, BandsFromTheCountOnAreIgnored)
{
    NoveltyDetector detector;
    detector.prepare (frameRate44);

    // Band 5 changes, but with a count of 2 the detector only sees bands 0 and 1, which stay put.
    const auto boundaries = boundaryFrames (detector, 1500, [] (int frame)
    {
        return frame < 900 ? frameWithBands ({ 0, 5 }, 2) : frameWithBands ({ 0 }, 2);
    });

    EXPECT_TRUE (boundaries.empty());
}

} // namespace
} // namespace korvalin
