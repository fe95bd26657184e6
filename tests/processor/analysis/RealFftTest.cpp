/*
 * Checks a real-input FFT that returns magnitudes against two yardsticks, a direct transform in
 * double precision and the JUCE transform. Both FFT wrappers copy the samples into the lower half
 * of a buffer twice as long, transform it in place and return the whole buffer, so the tests can
 * also check the entries past the last bin. Errors are measured against the largest exact bin of
 * the frame, since rounding in a small bin stems from the large values that were summed. Input
 * lengths must be powers of two, because the transform order comes from their log2.
 */
#include "processor/analysis/RealFft.h"
#include "support/SignalGenerators.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace korvalin
{
namespace
{

// Magnitudes of every bin by a direct transform in double precision, the yardstick for both transforms.
std::vector<double> exactMagnitudes (const std::vector<float>& input)
{
    const auto size = input.size();
    // One table of unit turns serves all bins, so the double loop below needs no trigonometry;
    // 2048 samples already take about 4.2 million products.
    std::vector<std::complex<double>> turns (size);

    for (size_t i = 0; i < size; ++i)
        turns[i] = std::polar (1.0, -6.283185307179586 * static_cast<double> (i) / static_cast<double> (size));

    std::vector<double> result (size);

    for (size_t k = 0; k < size; ++k)
    {
        std::complex<double> sum;

        // The angle's index is reduced modulo size, so it stays exact.
        for (size_t n = 0; n < size; ++n)
            sum += static_cast<double> (input[n]) * turns[(k * n) % size];

        result[k] = std::abs (sum);
    }

    return result;
}

std::vector<float> juceMagnitudes (const std::vector<float>& input, bool ignoreNegativeFreqs)
{
    // The cast to int truncates, so without the rounding a log2 a hair under 11 would give order
    // 10 for 2048 samples.
    const auto order = static_cast<int> (std::lround (std::log2 (static_cast<double> (input.size()))));
    juce::dsp::FFT fft (order);
    // JUCE works in place and needs room for 2 * size floats: the samples go into the lower half,
    // and the magnitudes come back from index 0.
    std::vector<float> buffer (2 * input.size(), 0.0f);
    std::copy (input.begin(), input.end(), buffer.begin());
    fft.performFrequencyOnlyForwardTransform (buffer.data(), ignoreNegativeFreqs);
    return buffer;
}

std::vector<float> ownMagnitudes (const std::vector<float>& input, bool ignoreNegativeFreqs)
{
    const auto order = static_cast<int> (std::lround (std::log2 (static_cast<double> (input.size()))));
    RealFft fft (order);
    // The upper half of the buffer starts as garbage: the transform must not depend on it.
    std::vector<float> buffer (2 * input.size(), 12345.0f);
    std::copy (input.begin(), input.end(), buffer.begin());
    fft.performFrequencyOnlyForwardTransform (buffer.data(), ignoreNegativeFreqs);
    return buffer;
}

// Largest difference between a and b over the first `count` bins, relative to the largest exact magnitude.
double worstError (const std::vector<float>& a, const std::vector<double>& b, size_t count)
{
    // The floor of 1e-30 keeps the division below defined when the exact spectrum is all zero. The
    // count must be at least 1, as max_element over an empty range has no element to read.
    const auto peak = std::max (*std::max_element (b.begin(), b.begin() + static_cast<std::ptrdiff_t> (count)), 1.0e-30);
    double worst = 0.0;

    for (size_t k = 0; k < count; ++k)
        worst = std::max (worst, std::abs (static_cast<double> (a[k]) - b[k]) / peak);

    return worst;
}

std::vector<float> hannWindowed (std::vector<float> samples)
{
    // The last argument normalises the table so that its values sum to the frame length, which
    // keeps a windowed tone's peak independent of the window's own gain.
    juce::dsp::WindowingFunction<float> window (samples.size(), juce::dsp::WindowingFunction<float>::hann, true);
    window.multiplyWithWindowingTable (samples.data(), samples.size());
    return samples;
}

struct Signal
{
    const char* name;
    std::vector<float> samples;
};

// Every frame has 2048 samples and so uses order 11. The set mixes very large and very small
// levels, tones on and off a bin centre, and clicks, because rounding error depends on how the
// energy spreads over the bins.
std::vector<Signal> analysisFrames()
{
    constexpr int size = 2048;
    std::vector<float> click (size, 0.0f);
    click[700] = 1.0f;
    std::vector<float> edgeClick (size, 0.0f);
    edgeClick[0] = -1.0f;
    std::vector<float> square (size);

    // Each run of equal sign lasts 37 samples, a period of 74. As 2048 / 74 is about 27.7, the
    // frame ends inside a period and the energy spreads over many bins.
    for (int i = 0; i < size; ++i)
        square[static_cast<size_t> (i)] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;

    return {
        { "noise", hannWindowed (signals::noise (1.0f, size, 5)) },
        { "quiet noise", hannWindowed (signals::noise (1.0e-4f, size, 9)) },
        { "sine on a bin", hannWindowed (signals::sine (44100.0, 46 * 44100.0 / 2048.0, 0.5f, size)) },
        { "sine between bins", hannWindowed (signals::sine (44100.0, 1234.5, 1.0f, size, 0.3)) },
        { "sine near Nyquist", hannWindowed (signals::sine (44100.0, 21900.0, 1.0f, size)) },
        { "tone and noise", hannWindowed (signals::concat (signals::sine (44100.0, 98.0, 0.8f, size / 2),
                                                          signals::noise (0.2f, size / 2, 3))) },
        { "full-scale click", click },
        { "click at the first sample", edgeClick },
        { "windowed click", hannWindowed (click) },
        { "square wave", square },
        { "largest analysed samples", hannWindowed (signals::sine (44100.0, 440.0, 1.0e6f, size)) },
    };
}

TEST (RealFft, AgreesWithJuceTransformWithinFloatRounding)
{
    for (const auto& signal : analysisFrames())
    {
        const auto exact = exactMagnitudes (signal.samples);
        const auto own = ownMagnitudes (signal.samples, true);
        const auto reference = juceMagnitudes (signal.samples, true);
        // For 2048 samples this is 1025: bin 0 up to and including the Nyquist bin 1024. The rest
        // of a real signal's spectrum only mirrors these.
        const auto bins = signal.samples.size() / 2 + 1;

        const auto ownError = worstError (own, exact, bins);
        const auto juceError = worstError (reference, exact, bins);

        // Both sit at single-precision rounding of the largest bin; ours is no worse than the framework's.
        EXPECT_LT (ownError, 5.0e-7) << signal.name;
        // The 3e-7 floor keeps the bound reachable when the framework happens to be almost exact:
        // a framework error of 1e-7 allows 3e-7 instead of 2e-7, while one of 2e-7 allows 4e-7.
        EXPECT_LE (ownError, std::max (2.0 * juceError, 3.0e-7)) << signal.name << " framework " << juceError;

        // Relative to each other, bin by bin, against the frame's largest bin.
        std::vector<double> referenceAsDouble (reference.begin(), reference.end());
        EXPECT_LT (worstError (own, referenceAsDouble, bins), 5.0e-7) << signal.name;

        // The returned buffer has 4096 entries, so this covers 1025 to 4095. The upper half went
        // in as 12345, so a zero there proves that the transform wrote it.
        for (size_t k = bins; k < own.size(); ++k)
            ASSERT_EQ (own[k], 0.0f) << signal.name << " entry " << k;
    }
}

// Exact equality is fair here because sums and products of zeros do not round. With negative
// frequencies kept, the loop still covers all 4096 entries, so the garbage in the upper half must
// be gone as well.
TEST (RealFft, SilenceGivesExactZeros)
{
    const auto own = ownMagnitudes (std::vector<float> (2048, 0.0f), false);

    for (size_t k = 0; k < own.size(); ++k)
        ASSERT_EQ (own[k], 0.0f) << k;
}

// A single unit sample contributes one turn of length 1 to each bin. Its position, 1001, changes
// only the phase, so the magnitude must be 1 from bin 0 to bin 1024.
TEST (RealFft, ClickGivesAFlatSpectrum)
{
    std::vector<float> click (2048, 0.0f);
    click[1001] = 1.0f;
    const auto own = ownMagnitudes (click, true);

    for (size_t k = 0; k <= 1024; ++k)
        ASSERT_NEAR (own[k], 1.0f, 1.0e-6f) << k;
}

TEST (RealFft, EveryOrderMatchesTheExactTransform)
{
    // Orders whose half-size is a power of four end in radix-4 passes; the others end in one radix-2 pass.
    for (int order = 1; order <= 12; ++order)
    {
        const auto size = 1 << order;
        const auto samples = signals::noise (1.0f, size, static_cast<uint32_t> (order));
        const auto exact = exactMagnitudes (samples);

        for (const auto ignoreNegativeFreqs : { true, false })
        {
            const auto own = ownMagnitudes (samples, ignoreNegativeFreqs);
            // At order 3 the size is 8: five bins count when negative frequencies are ignored, all
            // eight otherwise. The entries from there up to index 15 must be zero.
            const auto bins = ignoreNegativeFreqs ? static_cast<size_t> (size / 2 + 1) : static_cast<size_t> (size);

            // The tolerance grows with the order, from 1e-6 for 2 samples to 1.2e-5 for 4096,
            // since each doubling of the size adds another stage of rounding.
            EXPECT_LT (worstError (own, exact, bins), 1.0e-6 * order) << "order " << order;

            for (size_t k = bins; k < own.size(); ++k)
                ASSERT_EQ (own[k], 0.0f) << "order " << order << " entry " << k;
        }
    }
}

TEST (RealFft, ReusedInstanceKeepsNoStateBetweenTransforms)
{
    RealFft fft (11);
    const auto first = signals::noise (1.0f, 2048, 21);
    const auto second = hannWindowed (signals::sine (48000.0, 3000.0, 0.7f, 2048));

    std::vector<float> buffer (4096, 0.0f);
    std::copy (first.begin(), first.end(), buffer.begin());
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

    // Only the lower 2048 entries are replaced; the upper half keeps what the first transform left
    // there. The fresh run starts with 12345 in that half, so exact equality rules out any
    // influence from the old buffer or from the instance.
    std::copy (second.begin(), second.end(), buffer.begin());
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

    const auto fresh = ownMagnitudes (second, true);

    for (size_t k = 0; k < buffer.size(); ++k)
        ASSERT_EQ (buffer[k], fresh[k]) << k;
}

} // namespace
} // namespace korvalin
