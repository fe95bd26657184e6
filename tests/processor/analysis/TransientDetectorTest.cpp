#include "processor/analysis/OnePoleCoefficients.h"
#include "processor/analysis/TransientDetector.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korvalin
{
namespace
{

constexpr double rate = 44100.0;

std::vector<int> triggerPositions (TransientDetector& detector, const std::vector<float>& samples)
{
    std::vector<int> positions;

    for (size_t i = 0; i < samples.size(); ++i)
        if (detector.process (std::abs (samples[i])))
            positions.push_back (static_cast<int> (i));

    return positions;
}

TransientDetector preparedDetector()
{
    TransientDetector detector;
    detector.prepare (rate);
    return detector;
}

TEST (TransientDetector, RateDerivedValuesAt44k)
{
    const auto detector = preparedDetector();
    EXPECT_EQ (detector.getRefractorySamples(), 1984);
    EXPECT_EQ (detector.getSamplesSinceTrigger(), 44100);
    EXPECT_FLOAT_EQ (detector.getTriggerRatio(), 1.6f);
    EXPECT_FLOAT_EQ (detector.getAttackCoef(), smoothingCoefficient (0.002, rate));
    EXPECT_FLOAT_EQ (detector.getReleaseCoef(), smoothingCoefficient (0.03, rate));
    EXPECT_FLOAT_EQ (detector.getSlowCoef(), smoothingCoefficient (0.15, rate));
    EXPECT_FLOAT_EQ (detector.getMeanSquareCoef(), smoothingCoefficient (0.05, rate));
    EXPECT_EQ (detector.getFast(), 0.0f);
    EXPECT_EQ (detector.getPeakHold(), 0.0f);
}

TEST (TransientDetector, FiresAtOnceOnTheFirstOnsetAndOncePerExcursion)
{
    // A step that stays up for two seconds: fast stays above the threshold for a while, then the slow
    // envelope catches up. Only the rising edge fires.
    auto detector = preparedDetector();
    auto samples = signals::silence (3 * 44100);
    signals::addStep (samples, 1000, 2 * 44100, 0.5f);

    EXPECT_EQ (triggerPositions (detector, samples), std::vector<int> { 1000 });
}

TEST (TransientDetector, ClicksFireOncePerExcursionAndNotInsideTheRefractoryTime)
{
    // Five 40-sample clicks. A loud click keeps fast above 1.6 x slow for about 6,000 samples (the
    // envelopes decay at 30 ms and 150 ms); a faint one only until fast sinks under the 0.0001 offset.
    struct Case { float amplitude; int spacing; std::vector<int> firingClicks; };
    const Case cases[] {
        { 0.8f, 8000, { 0, 1, 2, 3, 4 } },
        { 0.8f, 3000, { 0 } },                // one long excursion
        { 0.0003f, 2500, { 0, 1, 2, 3, 4 } },
        { 0.0003f, 1200, { 0, 2, 4 } },       // every second click starts and ends inside the refractory time
    };

    for (const auto& c : cases)
    {
        constexpr int clickCount = 5, firstClick = 100, clickLength = 40;
        auto detector = preparedDetector();
        auto samples = signals::silence (firstClick + clickCount * c.spacing + 10000);

        for (int click = 0; click < clickCount; ++click)
            signals::addStep (samples, firstClick + click * c.spacing, clickLength, c.amplitude);

        std::vector<int> firing;

        for (const auto position : triggerPositions (detector, samples))
        {
            const auto click = (position - firstClick) / c.spacing;
            EXPECT_LT (position - (firstClick + click * c.spacing), clickLength) << "fires during its click";
            firing.push_back (click);
        }

        EXPECT_EQ (firing, c.firingClicks) << c.amplitude << " every " << c.spacing;
    }
}

TEST (TransientDetector, AnExcursionStartingInsideTheRefractoryTimeFiresAsSoonAsItEnds)
{
    auto detector = preparedDetector();
    auto samples = signals::silence (20000);
    signals::addStep (samples, 100, 40, 0.0005f);    // faint click: its excursion is over within ~800 samples
    signals::addStep (samples, 1500, 15000, 0.9f);   // a loud step that begins inside the refractory time

    const auto positions = triggerPositions (detector, samples);
    ASSERT_EQ (positions.size(), 2u);
    EXPECT_GT (positions[0], 100);
    EXPECT_LT (positions[0], 140);
    EXPECT_EQ (positions[1], positions[0] + 1985);  // the first sample with more than 1,984 since the trigger
}

TEST (TransientDetector, ReArmsOnlyAfterFastDropsToTheThreshold)
{
    auto detector = preparedDetector();
    auto samples = signals::silence (44100);
    signals::addStep (samples, 100, 10000, 0.5f);    // long excursion; fast falls below once slow catches up
    signals::addStep (samples, 30000, 10000, 0.5f);  // back after the release: a new excursion

    const auto positions = triggerPositions (detector, samples);
    ASSERT_EQ (positions.size(), 2u);
    EXPECT_EQ (positions[0], 100);
    EXPECT_GE (positions[1], 30000);
    EXPECT_LT (positions[1], 30010);  // slow is not quite back to zero, so fast needs a few samples
}

TEST (TransientDetector, PeakHoldDecaysByAFixedFactorPerSample)
{
    auto detector = preparedDetector();
    detector.process (1.0f);
    EXPECT_FLOAT_EQ (detector.getPeakHold(), 1.0f);
    detector.process (0.0f);
    EXPECT_FLOAT_EQ (detector.getPeakHold(), 0.9995f);
    detector.process (0.1f);
    EXPECT_FLOAT_EQ (detector.getPeakHold(), 0.9995f * 0.9995f);
}

// The literal per-sample rule, choosing the coefficient by comparison, as the reference for the detector.
struct ReferenceDetector
{
    explicit ReferenceDetector (const TransientDetector& prepared)
        : attack (prepared.getAttackCoef()), release (prepared.getReleaseCoef()), slowCoef (prepared.getSlowCoef()),
          meanSquareCoef (prepared.getMeanSquareCoef()), refractory (prepared.getRefractorySamples()),
          since (prepared.getSamplesSinceTrigger())
    {
    }

    bool process (float a)
    {
        fast += (a - fast) * (a > fast ? attack : release);
        slow += (a - slow) * slowCoef;
        peak = std::max (a, 0.9995f * peak);
        meanSquare += (a * a - meanSquare) * meanSquareCoef;
        ++since;

        if (fast > 1.6f * slow + 0.0001f)
        {
            if (! above && since > refractory)
            {
                above = true;
                since = 0;
                return true;
            }
        }
        else
        {
            above = false;
        }

        return false;
    }

    float attack, release, slowCoef, meanSquareCoef;
    int refractory, since;
    float fast = 0.0f, slow = 0.0f, peak = 0.0f, meanSquare = 0.0f;
    bool above = false;
};

TEST (TransientDetector, RunsMatchTheLiteralRuleBitForBit)
{
    // Noise bursts, clicks and a sine of both signs, at two rates, fed in runs of many lengths: the state
    // after every run is exactly the literal rule's, and a run reports a transient when one of its samples fired.
    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        auto samples = signals::concat (signals::noiseBursts (sampleRate, 0.05, 0.3, 0.8f, 48000, 11),
                                        signals::clickTrack (sampleRate, 140.0, 0.9f, 48000, 300));
        const auto tone = signals::sine (sampleRate, 97.0, 0.4f, static_cast<int> (samples.size()));

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += tone[i];

        TransientDetector detector;
        detector.prepare (sampleRate);
        ReferenceDetector reference (detector);
        const int runLengths[] { 1, 7, 64, 511, 512, 3, 1000, 2 };
        size_t position = 0;
        int firedRuns = 0;

        for (int run = 0; position < samples.size(); ++run)
        {
            const auto length = std::min (static_cast<size_t> (runLengths[run % 8]), samples.size() - position);
            auto expected = false;

            for (size_t i = 0; i < length; ++i)
                expected = reference.process (std::abs (samples[position + i])) || expected;

            const auto fired = detector.processRun (samples.data() + position, static_cast<int> (length));
            position += length;
            firedRuns += fired ? 1 : 0;

            ASSERT_EQ (fired, expected) << sampleRate << " run " << run;
            ASSERT_EQ (detector.getFast(), reference.fast) << sampleRate << " run " << run;
            ASSERT_EQ (detector.getSlow(), reference.slow) << sampleRate << " run " << run;
            ASSERT_EQ (detector.getPeakHold(), reference.peak) << sampleRate << " run " << run;
            ASSERT_EQ (detector.getMeanSquare(), reference.meanSquare) << sampleRate << " run " << run;
            ASSERT_EQ (detector.getSamplesSinceTrigger(), reference.since) << sampleRate << " run " << run;
        }

        EXPECT_GT (firedRuns, 5) << sampleRate;  // the bursts and clicks do fire
    }
}

} // namespace
} // namespace korvalin
