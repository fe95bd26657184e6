#include "processor/analysis/TempoTracker.h"
#include "processor/analysis/OnePoleCoefficients.h"
#include "processor/analysis/TempoVote.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace korvalin
{
namespace
{

// The autocorrelation may use lags up to here; three lags at least are always searched below it.
constexpr int longestSearchedLag = TempoTracker::acfSize - 2;
constexpr int shortestSearchedLagLimit = longestSearchedLag - 3;
constexpr double slowestFrameRate = 10.0;

/** x - floor(x), kept strictly below 1 where rounding of a tiny negative x would give exactly 1. */
double wrapToUnit (double x) noexcept
{
    const auto wrapped = x - std::floor (x);
    return wrapped < 1.0 ? wrapped : 0.0;
}

/** The preference for tempi near 120 BPM: a Gaussian over octaves, 1 at 120. */
double tempoPrior (int bpm) noexcept
{
    const auto octaves = std::log2 (bpm / 120.0) / 0.9;
    return std::exp (-0.5 * octaves * octaves);
}

int onsetIndex (long position) noexcept
{
    return static_cast<int> (position & (TempoTracker::ringSize - 1));
}

/** lround for the non-negative positions of the comb and the phase fit, without a library call: adding a
    half and truncating rounds halves away from zero, and is exact for 0 and every x of at least 0.5. */
long roundPosition (double x) noexcept
{
    return static_cast<long> (x + 0.5);
}

} // namespace

void TempoTracker::prepare (double c)
{
    // Below 10 frames a second the search would shrink to a few lags, so the tracker computes as if at 10.
    frameRate = c > slowestFrameRate ? c : slowestFrameRate;
    const auto f = frameRate;

    // Very high rates would put even the fastest tempo's lag past the autocorrelation array; the search
    // is then clamped to the longest lags the array holds, which soon cover no tempo in range at all, and
    // the tracker keeps 120 BPM.
    const auto fastestLag = std::min (60.0 * f / fastestBpm, double (shortestSearchedLagLimit));
    minLag = std::max (static_cast<int> (std::lround (fastestLag)), 2);
    maxLag = static_cast<int> (std::lround (std::min (60.0 * f / slowestBpm, double (longestSearchedLag))));
    if (maxLag <= minLag + 2)
        maxLag = minLag + 3;

    window = std::max (static_cast<int> (std::min (double (ringSize - 2 - maxLag), std::floor (5.0 * f))), 64);
    updateEvery = std::max (static_cast<int> (std::min (std::floor (0.17 * f), 1.0e9)), 4);
    meanCoef = smoothingCoefficient (1.5, f);

    for (int i = 0; i < bpmCount; ++i)
    {
        const auto bpm = slowestBpm + i;
        const auto lag = 60.0 * f / bpm;
        bpmLag[i] = lag;
        bpmPrior[i] = tempoPrior (bpm);

        // Compared before rounding so that a lag far outside the searched range is never rounded at all.
        const auto searched = ! (lag < minLag - 0.5 || lag >= maxLag + 0.5);
        bpmRoundedLag[i] = searched ? static_cast<int> (std::lround (lag)) : 0;
    }

    std::fill (std::begin (onsetRing), std::end (onsetRing), 0.0f);
    std::fill (std::begin (acf), std::end (acf), 0.0f);
    std::fill (std::begin (bpmHistory), std::end (bpmHistory), 0.0);
    onsetMean = onsetPrev1 = onsetPrev2 = 0.0f;
    onsetPos = onsetCount = updateCounter = 0;
    bpmHistoryPos = bpmHistoryCount = 0;
    phase = beats = 0.0;
    period = 60.0 * f / 120.0;
}

void TempoTracker::advance (float onsetStrength) noexcept
{
    if (enabled)
    {
        onsetMean += (onsetStrength - onsetMean) * meanCoef;
        const auto rectified = std::max (onsetStrength - onsetMean, 0.0f);
        // A short smoothing of the rectified onsets, so a beat that straddles two frames still forms one peak.
        const auto smoothed = 0.25f * onsetPrev2 + 0.5f * onsetPrev1 + 0.25f * rectified;
        onsetPrev2 = onsetPrev1;
        onsetPrev1 = rectified;

        onsetRing[onsetPos] = smoothed;
        onsetPos = (onsetPos + 1) % ringSize;
        if (onsetCount < std::numeric_limits<int>::max())
            ++onsetCount;
    }

    const auto increment = 1.0 / std::max (period, 1.0);
    beats += increment;
    phase = wrapToUnit (phase + increment);

    if (enabled)
    {
        ++updateCounter;
        if (updateCounter >= updateEvery && onsetCount > window + maxLag + 2)
        {
            updateCounter = 0;
            estimateTempo();
        }
    }
}

void TempoTracker::unwrapOnsets (float* envelope) const noexcept
{
    // envelope[n] is the onset value n frames before the newest.
    for (int n = 0; n < ringSize; ++n)
        envelope[n] = onsetRing[onsetIndex (long (onsetPos) - 1 - n)];
}

double TempoTracker::comb (const float* envelope, double lag, int offsets, int beatCount) noexcept
{
    auto best = 0.0;

    for (int m = 0; m < offsets; ++m)
    {
        auto sum = 0.0;
        for (int k = 0; k < beatCount; ++k)
            sum += double (envelope[onsetIndex (roundPosition (k * lag + m))]);
        best = std::max (best, sum);
    }

    return best;
}

void TempoTracker::estimateTempo() noexcept
{
    float envelope[ringSize];
    unwrapOnsets (envelope);

    // Summed over n in the outer loop so that the lags, each still summed in order, form the inner loop,
    // which the compiler can vectorise.
    std::fill (acf + minLag, acf + maxLag + 1, 0.0f);
    for (int n = 0; n < window; ++n)
    {
        const auto onset = envelope[n];
        for (int lag = minLag; lag <= maxLag; ++lag)
            acf[lag] += onset * envelope[n + lag];
    }

    const auto scale = 1.0f / static_cast<float> (window);
    auto largest = 0.0f;

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        acf[lag] *= scale;
        largest = lag == minLag ? acf[lag] : std::max (largest, acf[lag]);
    }

    if (! (largest > 1.0e-9f))
        return;

    const auto f = frameRate;
    TempoVote vote;

    for (int i = 0; i < bpmCount; ++i)
    {
        const auto rounded = bpmRoundedLag[i];
        if (rounded == 0 || acf[rounded] < 0.5f * largest)
            continue;

        const auto beatCount = window / rounded;
        const auto combSum = rounded >= 2 && beatCount >= 2 ? comb (envelope, bpmLag[i], rounded, beatCount) : 0.0;
        vote.offer (slowestBpm + i, bpmPrior[i] * combSum);
    }

    if (! vote.isAccepted())
        return;

    bpmHistory[bpmHistoryPos] = vote.bestBpm;
    bpmHistoryPos = (bpmHistoryPos + 1) % historySize;

    if (bpmHistoryCount < historySize)
    {
        ++bpmHistoryCount;
        if (bpmHistoryCount < 3)
            return;
    }

    // Sorted in a copy on the stack; insertion sort is plenty for twelve values.
    double sorted[historySize];
    for (int i = 0; i < bpmHistoryCount; ++i)
    {
        auto j = i;
        for (; j > 0 && sorted[j - 1] > bpmHistory[i]; --j)
            sorted[j] = sorted[j - 1];
        sorted[j] = bpmHistory[i];
    }

    period = 60.0 * f / sorted[bpmHistoryCount / 2];

    fitPhase (envelope);
}

void TempoTracker::fitPhase (const float* envelope) noexcept
{
    const auto beatLength = std::max (static_cast<int> (std::lround (period)), 2);
    const auto beatCount = std::min (window / beatLength, 8);
    if (beatCount < 2)
        return;

    auto bestSum = -1.0;
    auto bestOffset = 0;

    for (int m = 0; m < beatLength; ++m)
    {
        auto sum = 0.0;
        for (int k = 0; k < beatCount; ++k)
            sum += double (envelope[onsetIndex (roundPosition (k * period + m))]);

        if (sum > bestSum)
        {
            bestSum = sum;
            bestOffset = m;
        }
    }

    // The smoothing puts an onset's peak one frame after the onset, hence the + 1.
    auto error = (bestOffset + 1) / period - phase;
    error -= std::floor (error);
    if (error > 0.5)
        error -= 1.0;

    phase = wrapToUnit (phase + 0.25 * error);
}

double TempoTracker::getBpm() const noexcept
{
    return 60.0 * frameRate / std::max (period, 1.0);
}

void TempoTracker::fillFrameTiming (AnalysisFrame& frame, bool hostPositionValid, bool hostPlaying,
                                    double hostBpm, double hostPpq) const noexcept
{
    const auto synced = hostPositionValid && hostPlaying;
    frame.hostSynced = synced;
    frame.bpm = synced ? hostBpm : getBpm();
    frame.beatPosition = synced ? hostPpq : beats;

    // A phase a hair below 1 would round up to 1 in single precision; it is the start of the next beat.
    const auto beatPhase = static_cast<float> (synced ? hostPpq - std::floor (hostPpq) : phase);
    frame.beatPhase = beatPhase < 1.0f ? beatPhase : 0.0f;
}

} // namespace korvalin
