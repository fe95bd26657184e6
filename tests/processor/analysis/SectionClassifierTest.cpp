#include "processor/analysis/AgcFollower.h"
#include "processor/analysis/SectionClassifier.h"
#include "support/SectionPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

constexpr double frameRate44 = 44100.0 / 512.0;

/** Drives a classifier with frame levels chosen so that its normalised level follows a wanted path.

    A twin of the classifier's follower, stepped with the same levels, tells which level gives the wanted
    normalised value; the classifier itself is only ever fed plain frames.
*/
class LevelDriver
{
public:
    LevelDriver (SectionClassifier& c, double frameRate) : classifier (c)
    {
        classifier.prepare (frameRate);
        computeAgcCoefficients (twin, std::max (frameRate, 1.0));
    }

    /** One frame at raw level x; returns the class the thresholds give after it. */
    SectionState feedLevel (float x, int bandCount = 6, float topGated = 0.0f)
    {
        normaliseLevel (twin, x);
        last = AnalysisFrame {};
        last.level = x;
        last.bandCount = bandCount;
        if (bandCount > 0)
            last.bands[bandCount - 1].gated = topGated;
        classifier.classifySection (last);
        return currentClass();
    }

    /** One frame whose normalised level comes as close to `target` as the follower allows. */
    SectionState feedNormalised (float target)
    {
        auto low = 0.0f;
        auto high = std::max (twin.peak, 1.0e-3f);
        for (int i = 0; i < 60; ++i)
        {
            const auto mid = 0.5f * (low + high);
            auto probe = twin;
            (normaliseLevel (probe, mid) < target ? low : high) = mid;
        }
        return feedLevel (high);
    }

    SectionState feedSilence()
    {
        last = AnalysisFrame {};
        last.silent = true;
        classifier.classifySection (last);
        return currentClass();
    }

    SectionState currentClass() const
    {
        return classifier.classify (classifier.getFastLevel(), classifier.getFastLevel() - classifier.getSlowLevel());
    }

    /** A loud start to set the follower's peak, then a long steady stretch at 0.3 that settles in CALM. */
    void settleCalm()
    {
        for (int i = 0; i < 50; ++i)
            feedLevel (1.0f);
        for (int i = 0; i < 800; ++i)
            feedNormalised (0.3f);
    }

    SectionClassifier& classifier;
    AgcFollower twin;
    AnalysisFrame last;
};

TEST (SectionClassifier, DebounceFramesByRate)
{
    struct Case { double sampleRate; int frames; };
    const Case cases[] { { 44100.0, 25 }, { 48000.0, 28 }, { 8000.0, 4 }, { 256.0, 2 }, { 768000.0, 450 } };

    for (const auto& c : cases)
    {
        SectionClassifier classifier;
        classifier.prepare (c.sampleRate / 512.0);
        EXPECT_EQ (classifier.getDebounceFrames(), c.frames) << c.sampleRate;
    }
}

TEST (SectionClassifier, ThresholdsMoveWithReactivity)
{
    struct Case { float reactivity; float level; float trend; SectionState expected; };
    const Case cases[] {
        { 0.5f, 0.1199f, 0.3f, Breakdown },   // breakdown whatever the trend
        { 0.5f, 0.1199f, -0.3f, Breakdown },
        { 0.5f, 0.12f, 0.0f, Calm },
        { 0.5f, 0.49f, -0.3f, Sustained },    // sustained whatever the trend
        { 0.5f, 0.4899f, 0.041f, Building },
        { 0.5f, 0.3f, 0.039f, Calm },
        { 0.5f, 0.3f, -0.041f, Falling },
        { 0.5f, 0.3f, -0.039f, Calm },
        { 0.0f, 0.59f, 0.056f, Building },
        { 0.0f, 0.6f, 0.0f, Sustained },
        { 0.0f, 0.3f, 0.054f, Calm },
        { 0.0f, 0.3f, -0.056f, Falling },
        { 1.0f, 0.381f, 0.0f, Sustained },
        { 1.0f, 0.37f, 0.026f, Building },
        { 1.0f, 0.3f, -0.026f, Falling },
        { 1.0f, 0.3f, 0.024f, Calm },
    };

    SectionClassifier classifier;
    classifier.prepare (frameRate44);
    for (const auto& c : cases)
    {
        classifier.setReactivity (c.reactivity);
        EXPECT_EQ (classifier.classify (c.level, c.trend), c.expected)
            << "reactivity " << c.reactivity << ", level " << c.level << ", trend " << c.trend;
    }
}

TEST (SectionClassifier, ANewClassIsReportedOnItsTwentyFifthFrame)
{
    SectionClassifier classifier;
    LevelDriver driver (classifier, frameRate44);
    driver.settleCalm();
    ASSERT_EQ (driver.last.section, Calm);
    ASSERT_EQ (driver.currentClass(), Calm);

    // A step up to 0.4: the fast level follows within a few frames, the slow one lags, so the trend rises.
    auto firstBuilding = 0;
    for (int frame = 1; frame <= 200 && firstBuilding == 0; ++frame)
    {
        if (driver.feedNormalised (0.4f) == Building)
            firstBuilding = frame;
        else
            EXPECT_EQ (driver.last.section, Calm);
    }
    ASSERT_GT (firstBuilding, 0);

    for (int frame = 2; frame <= 25; ++frame)
    {
        ASSERT_EQ (driver.feedNormalised (0.4f), Building) << "class, frame " << frame;
        EXPECT_EQ (driver.last.section, frame < 25 ? Calm : Building) << "frame " << frame;
    }
}

TEST (SectionClassifier, AlternatingClassesNeverSwitch)
{
    SectionClassifier classifier;
    LevelDriver driver (classifier, frameRate44);
    driver.settleCalm();

    // Rise quickly to the sustained threshold, then steer the fast level just above and below it each frame
    // while the trend stays above the building threshold: SUSTAINED and BUILDING alternate.
    while (classifier.getFastLevel() < 0.47f)
        driver.feedNormalised (0.9f);

    auto previous = Calm;
    for (int frame = 0; frame < 60; ++frame)
    {
        const auto fast = classifier.getFastLevel();
        const auto wanted = fast < 0.49f ? 0.495f : 0.485f;
        const auto state = driver.feedNormalised (fast + (wanted - fast) / 0.0922f);
        ASSERT_TRUE (state == Sustained || state == Building) << frame;
        ASSERT_NE (state, previous) << frame;
        previous = state;
        EXPECT_EQ (driver.last.section, Calm) << frame;
    }
}

TEST (SectionClassifier, SustainedOverridesARisingTrend)
{
    SectionClassifier classifier;
    LevelDriver driver (classifier, frameRate44);

    // A loud start: the level reads 1, the fast level passes the sustained threshold within a few frames
    // while the trend is still far above the building threshold.
    auto sustainedFrames = 0;
    for (int frame = 1; frame <= 60; ++frame)
    {
        const auto state = driver.feedLevel (0.5f);
        const auto trend = classifier.getFastLevel() - classifier.getSlowLevel();
        if (state == Sustained)
        {
            EXPECT_GT (trend, 0.04f);
            ++sustainedFrames;
        }
        if (sustainedFrames == 25)
        {
            EXPECT_EQ (driver.last.section, Sustained);
            return;
        }
        EXPECT_EQ (driver.last.section, Calm);
    }
    FAIL() << "never reached 25 sustained frames";
}

TEST (SectionClassifier, BreakdownOverridesAFallingTrend)
{
    SectionClassifier classifier;
    LevelDriver driver (classifier, frameRate44);
    for (int i = 0; i < 300; ++i)
        driver.feedLevel (1.0f);
    ASSERT_EQ (driver.last.section, Sustained);

    // The music drops away: the fast level falls below 0.12 long before the slow one, so the trend is
    // strongly negative, yet the class is BREAKDOWN.
    auto breakdownFrames = 0;
    for (int frame = 0; frame < 100 && breakdownFrames < 25; ++frame)
    {
        if (driver.feedNormalised (0.0f) == Breakdown)
        {
            ++breakdownFrames;
            EXPECT_LT (classifier.getFastLevel() - classifier.getSlowLevel(), -0.2f);
        }
    }
    EXPECT_EQ (breakdownFrames, 25);
    EXPECT_EQ (driver.last.section, Breakdown);
}

TEST (SectionClassifier, SilenceReturnsToCalmAndIntensityDecays)
{
    SectionClassifier classifier;
    LevelDriver driver (classifier, frameRate44);
    for (int i = 0; i < 300; ++i)
        driver.feedLevel (1.0f);
    ASSERT_EQ (driver.last.section, Sustained);
    ASSERT_GT (driver.last.sectionIntensity, 0.5f);

    const auto factor = 1.0f - classifier.getIntensityFallCoef();
    auto intensity = driver.last.sectionIntensity;
    auto fast = classifier.getFastLevel();
    auto slow = classifier.getSlowLevel();

    for (int frame = 1; frame <= 25; ++frame)
    {
        driver.feedSilence();
        EXPECT_EQ (driver.last.section, frame < 25 ? Sustained : Calm) << frame;

        intensity *= factor;
        EXPECT_FLOAT_EQ (driver.last.sectionIntensity, intensity);

        // Both levels sink at the slow rate, so the trend keeps its sign.
        EXPECT_LT (classifier.getFastLevel(), fast);
        EXPECT_LT (classifier.getSlowLevel(), slow);
        EXPECT_GT (classifier.getFastLevel() - classifier.getSlowLevel(), 0.0f);
        fast = classifier.getFastLevel();
        slow = classifier.getSlowLevel();
    }
}

TEST (SectionClassifier, IntensityFollowsLevelTopBandAndRise)
{
    struct Case { int bandCount; float expected; };
    const Case cases[] {
        { 6, 0.95f * 0.3f + 0.25f * 0.8f },  // top band (5) carries the gated value
        { 1, 0.95f * 0.3f + 0.25f * 0.8f },  // with one band, band 0 is the top band
        { 0, 0.95f * 0.3f },                 // no bands: no top band
    };

    for (const auto& c : cases)
    {
        SectionClassifier classifier;
        LevelDriver driver (classifier, frameRate44);
        driver.settleCalm();

        // Hold the same normalised level with the top band's gated value present, until intensity settles.
        for (int i = 0; i < 1500; ++i)
        {
            auto low = 0.0f;
            auto high = std::max (driver.twin.peak, 1.0e-3f);
            for (int j = 0; j < 60; ++j)
            {
                const auto mid = 0.5f * (low + high);
                auto probe = driver.twin;
                (normaliseLevel (probe, mid) < 0.3f ? low : high) = mid;
            }
            driver.feedLevel (high, c.bandCount, 0.8f);
        }

        EXPECT_NEAR (driver.last.sectionIntensity, c.expected, 0.01f) << c.bandCount << " bands";
    }
}

} // namespace
} // namespace korvalin
