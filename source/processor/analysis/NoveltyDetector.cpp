/*
 * Compares the band patterns before and after a point in recent history and reports where they
 * differ unusually strongly. A step counter thins the frames out; each step appends a row, and
 * once the history is full it computes a novelty value, tests it and stores it. The test must
 * precede the storing, so that a value is judged against earlier ones only.
 */
#include "processor/analysis/NoveltyDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace korvalin
{
namespace
{

// The eight rows the kernel looks at end one row before the newest.
constexpr int firstKernelRow = NoveltyDetector::historyLength - 1 - NoveltyDetector::kernelSize;

float dot (const float* a, const float* b) noexcept
{
    auto sum = 0.0f;
    for (int band = 0; band < maxBands; ++band)
        sum += a[band] * b[band];
    return sum;
}

} // namespace

void NoveltyDetector::prepare (double frameRate)
{
    for (auto& row : history)
        std::fill (std::begin (row), std::end (row), 0.0f);
    std::fill (std::begin (noveltyStats), std::end (noveltyStats), 0.0f);
    historyRows = statsCount = statsPos = stepCounter = 0;
    // Starts beyond the hold-off, so the first boundary need not wait for it.
    sinceBoundary = 100;
    lastNovelty = 0.0f;

    // About ten steps a second whatever the rate; compared in double so an absurd rate cannot overflow.
    const auto stepsPerFrame = std::round (frameRate / 10.0);
    // A rate of 86 frames a second gives 9 frames per step; a rate too low to round to one, or a
    // NaN, gives 1.
    framesPerStep = stepsPerFrame >= 1.0 ? static_cast<int> (std::min (stepsPerFrame, 1.0e9)) : 1;

    // Positive where both rows lie in the same half of the window, negative across the halves, tapered
    // by a Gaussian so the rows next to the centre count most.
    const auto half = kernelSize / 2;
    for (int i = 0; i < kernelSize; ++i)
    {
        for (int j = 0; j < kernelSize; ++j)
        {
            const auto di = i - 3.5;
            const auto dj = j - 3.5;
            const auto sign = (i < half) == (j < half) ? 1.0 : -1.0;
            kernel[i][j] = static_cast<float> (sign * std::exp (-(di * di + dj * dj) / 8.0));
        }
    }
}

bool NoveltyDetector::detectNovelty (const AnalysisFrame& frame) noexcept
{
    if (++stepCounter < framesPerStep)
        return false;

    stepCounter = 0;
    appendRow (frame);

    if (historyRows < historyLength)
        return false;

    const auto novelty = computeNovelty();
    const auto boundary = isBoundary (novelty);
    // storeNovelty raises this to 1 in the same step, so the next boundary can come 20 steps later
    // at the earliest.
    if (boundary)
        sinceBoundary = 0;

    storeNovelty (novelty);
    return boundary;
}

void NoveltyDetector::appendRow (const AnalysisFrame& frame) noexcept
{
    // Bands past the count stay zero, so each row has full width and the dot products need no band
    // count.
    float row[maxBands] {};
    const auto count = std::clamp (static_cast<int> (frame.bandCount), 0, maxBands);
    for (int band = 0; band < count; ++band)
        row[band] = frame.bands[band].gated;

    if (historyRows < historyLength)
    {
        std::copy (std::begin (row), std::end (row), history[historyRows]);
        ++historyRows;
        return;
    }

    std::memmove (history[0], history[1], sizeof (history[0]) * (historyLength - 1));
    std::copy (std::begin (row), std::end (row), history[historyLength - 1]);
}

// Dividing by the norms makes the result depend on the shape of the band pattern, not its
// loudness. Identical non-zero rows give about 0, because the kernel's positive and negative parts
// cancel; two uniform halves with no band in common lose the negative part and give about 11.5.
float NoveltyDetector::computeNovelty() const noexcept
{
    float squaredNorm[kernelSize];
    for (int i = 0; i < kernelSize; ++i)
        squaredNorm[i] = dot (history[firstKernelRow + i], history[firstKernelRow + i]);

    // Cosine similarity; a row of zeros is similar to nothing, itself included.
    auto novelty = 0.0f;
    for (int i = 0; i < kernelSize; ++i)
    {
        for (int j = 0; j < kernelSize; ++j)
        {
            const auto similarity = dot (history[firstKernelRow + i], history[firstKernelRow + j])
                                    / (std::sqrt (squaredNorm[i] * squaredNorm[j]) + 0.000001f);
            novelty += kernel[i][j] * similarity;
        }
    }

    return novelty;
}

bool NoveltyDetector::isBoundary (float novelty) const noexcept
{
    if (statsCount < 5 || sinceBoundary < holdOffSteps)
        return false;

    // Until the ring has filled once, its values occupy the first statsCount slots, so summing
    // from 0 never includes an unused one.
    const auto n = std::min (statsCount, statsLength);
    auto mean = 0.0f;
    for (int i = 0; i < n; ++i)
        mean += noveltyStats[i];
    mean /= static_cast<float> (n);

    auto variance = 0.0f;
    for (int i = 0; i < n; ++i)
        variance += (noveltyStats[i] - mean) * (noveltyStats[i] - mean);
    variance /= static_cast<float> (n);

    // Adding the length before the modulo keeps the index from going negative: at position 0 the
    // previous value is in slot 39.
    const auto previous = noveltyStats[(statsPos + statsLength - 1) % statsLength];
    // Both comparisons are strict, so a constant novelty, such as the zeros of a long silence,
    // marks no boundary.
    return novelty > previous && novelty > mean + 2.0f * std::sqrt (std::max (variance, 0.0f));
}

void NoveltyDetector::storeNovelty (float novelty) noexcept
{
    lastNovelty = novelty;

    if (sinceBoundary < std::numeric_limits<int>::max())
        ++sinceBoundary;

    noveltyStats[statsPos] = novelty;
    statsPos = (statsPos + 1) % statsLength;
    if (statsCount < statsLength)
        ++statsCount;
}

} // namespace korvalin
