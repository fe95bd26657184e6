/*
 * Tests the stage that turns a ring of 2048 samples into bin magnitudes, a 96-band spectrum, flux
 * and an onset strength. A stage is first prepared with a sample rate, which fixes the bin width,
 * band edges and flux weights; each analyse call then takes the ring and the index of its oldest
 * sample. Band measurements read the latest analysed frame. Flux compares that frame with the one
 * before, so the order of the analyse calls matters to the results.
 */
#include "processor/analysis/SpectrumStage.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

TEST (SpectrumStage, BinWidthAndEdgesAt44k)
{
    SpectrumStage stage;
    stage.prepare (44100.0);
    EXPECT_EQ (stage.getBinHz(), 21.533203125f);

    const auto* edges = stage.getSpectrumEdges();
    EXPECT_EQ (edges[0], 1);  // 20 Hz lies in bin 0, which the clamp leaves out
    EXPECT_EQ (edges[94], 804);
    EXPECT_EQ (edges[95], 864);
    EXPECT_EQ (edges[96], 928);

    // Neighbouring edges may be equal, because the lowest bands are narrower than a bin: band 0
    // spans only about 20 to 21.5 Hz, while a bin is 21.53 Hz wide.
    for (int i = 0; i < spectrumBandCount; ++i)
        EXPECT_LE (edges[i], edges[i + 1]) << i;
}

TEST (SpectrumStage, EdgesAtOtherRates)
{
    struct Case { double rate; float binHz; int lastEdge; };
    // The last edge is the bin that holds 20 kHz: 20000 / 23.4375 = 853.3 gives 853. At 22050 Hz
    // the same division gives about 1857, so the edge is clamped to 1023.
    const Case cases[] {
        { 48000.0, 23.4375f, 853 },
        { 96000.0, 46.875f, 426 },
        { 22050.0, 10.7666015625f, 1023 },  // 20 kHz lies above the last bin
    };

    for (const auto& c : cases)
    {
        SpectrumStage stage;
        stage.prepare (c.rate);
        EXPECT_EQ (stage.getBinHz(), c.binHz) << c.rate;
        EXPECT_EQ (stage.getSpectrumEdges()[96], c.lastEdge) << c.rate;
        EXPECT_EQ (stage.getSpectrumEdges()[0], 1) << c.rate;
    }
}

TEST (SpectrumStage, FluxWeightsByBinFrequency)
{
    SpectrumStage stage;
    stage.prepare (44100.0);
    const auto* weights = stage.getFluxWeights();

    // bin k lies at k * 21.533203125 Hz; each limit is a strict "below".
    struct Case { int bin; float weight; };
    // The bins come in pairs on either side of each change of weight. Bin 92 lies at 1981 Hz and
    // still has 0.8, while bin 93 at 2002.6 Hz already has 0.45.
    const Case cases[] {
        { 0, 0.25f }, { 1, 0.25f }, { 2, 1.2f }, { 6, 1.2f }, { 7, 1.0f }, { 18, 1.0f }, { 19, 0.8f },
        { 92, 0.8f }, { 93, 0.45f }, { 278, 0.45f }, { 279, 0.22f }, { 557, 0.22f }, { 558, 0.12f }, { 1023, 0.12f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (weights[c.bin], c.weight) << "bin " << c.bin;
}

TEST (SpectrumStage, SineAtABinCentreLandsInItsBinAndBand)
{
    SpectrumStage stage;
    stage.prepare (44100.0);

    const int bin = 46;  // about 990.5 Hz
    const auto ring = signals::sine (44100.0, bin * 44100.0 / 2048.0, 0.5f, 2048);
    stage.analyse (ring.data(), 0);

    // A Hann window normalised to a sum of 2048 gives a bin-centred sine of amplitude A a peak of A * 1024.
    const auto* magnitudes = stage.getMagnitudes();
    EXPECT_NEAR (magnitudes[bin], 512.0f, 2.0f);
    EXPECT_NEAR (magnitudes[bin + 1], 256.0f, 2.0f);  // the Hann main lobe
    // For a bin-centred sine the Hann window fills only the centre bin and its two neighbours, so
    // three bins away just rounding is left.
    EXPECT_LT (magnitudes[bin + 3], 0.5f);

    float rms = 0.0f, flux = 0.0f;
    stage.measureBand (500.0f, 2000.0f, rms, flux);  // bins 23..92
    // 500 / 21.533 = 23.2 and 2000 / 21.533 = 92.9, so the band holds 70 bins. Three of them carry
    // energy, which gives sqrt (393216 / 70), about 75.
    const auto expectedRms = std::sqrt ((512.0f * 512.0f + 2.0f * 256.0f * 256.0f) / 70.0f);
    EXPECT_NEAR (rms, expectedRms, 0.5f);
    // The band's flux sums the rise of log1p (magnitude) without the per-bin weights, here about
    // 6.24 + 2 * 5.55 = 17.3.
    EXPECT_NEAR (flux, std::log1p (512.0f) + 2.0f * std::log1p (256.0f), 0.5f);  // first frame: every rise counts

    // Band j of the spectrum covers 20 * 1000^(j / 96) Hz onwards; 990 Hz falls into band 54.
    const auto* spectrum = stage.getSpectrum();
    const auto loudest = std::max_element (spectrum, spectrum + spectrumBandCount) - spectrum;
    EXPECT_EQ (loudest, 54);
}

// The calls form one sequence in which each frame is judged against its predecessor. The silent
// frame matters: it takes the stored magnitudes back to zero, so the last noise frame rises from
// the same base as the first and must repeat its flux.
TEST (SpectrumStage, FluxCountsOnlyRisesAndRestartsEachFrame)
{
    SpectrumStage stage;
    stage.prepare (44100.0);
    const auto ring = signals::noise (0.5f, 2048);
    const auto silence = signals::silence (2048);

    stage.analyse (ring.data(), 0);
    const auto firstFlux = stage.getTotalFlux();
    EXPECT_GT (firstFlux, 100.0f);
    EXPECT_GT (stage.getOnsetStrength(), 0.0f);

    stage.analyse (ring.data(), 0);  // same frame again: no change
    EXPECT_EQ (stage.getTotalFlux(), 0.0f);
    EXPECT_EQ (stage.getOnsetStrength(), 0.0f);

    stage.analyse (silence.data(), 0);  // everything falls: no positive change
    EXPECT_EQ (stage.getTotalFlux(), 0.0f);

    stage.analyse (ring.data(), 0);
    EXPECT_FLOAT_EQ (stage.getTotalFlux(), firstFlux);
}

TEST (SpectrumStage, RingIsUnwrappedOldestSampleFirst)
{
    SpectrumStage straight, wrapped;
    straight.prepare (48000.0);
    wrapped.prepare (48000.0);

    const auto ordered = signals::noiseBursts (48000.0, 0.01, 0.02, 0.7f, 2048, 7);
    std::vector<float> ring (2048);
    const int ringPos = 700;

    // The oldest sample sits at index 700 and the newest at 699; sample 1348 wraps round to index
    // 0. Once unwrapped, both stages see identical input, so their spectra must match exactly
    // rather than within a tolerance.
    for (int k = 0; k < 2048; ++k)
        ring[static_cast<size_t> ((ringPos + k) % 2048)] = ordered[static_cast<size_t> (k)];

    straight.analyse (ordered.data(), 0);
    wrapped.analyse (ring.data(), ringPos);

    for (int j = 0; j < spectrumBandCount; ++j)
        EXPECT_EQ (straight.getSpectrum()[j], wrapped.getSpectrum()[j]) << j;
}

TEST (SpectrumStage, BandBinRanges)
{
    SpectrumStage stage;
    stage.prepare (44100.0);
    const auto ring = signals::noise (0.5f, 2048, 3);
    stage.analyse (ring.data(), 0);
    const auto* magnitudes = stage.getMagnitudes();

    // Needs lo <= hi: a range such as 1 to 0 would divide by zero, which is why the loop below
    // handles empty ranges apart.
    auto rmsOver = [magnitudes] (int lo, int hi)
    {
        float sum = 0.0f;
        for (int k = lo; k <= hi; ++k)
            sum += magnitudes[k] * magnitudes[k];
        return std::sqrt (sum / static_cast<float> (hi - lo + 1));
    };

    struct Case { float loHz; float hiHz; int lo; int hi; };
    // Each limit is divided by the bin width and cut to a whole bin, then kept within range: 60 /
    // 21.533 = 2.8 gives bin 2. A NaN lower limit acts as the first usable bin, while a NaN upper
    // limit leaves the range empty.
    const Case cases[] {
        { 20.0f, 60.0f, 1, 2 },         // bin 0 is never used
        { 0.0f, 21.0f, 1, 0 },          // empty: below the first bin
        { 0.0f, 0.0f, 1, 0 },           // empty
        { 6000.0f, 20000.0f, 278, 928 },
        { 15000.0f, 30000.0f, 696, 1023 },  // clamped to the last bin
        { 2000.0f, 500.0f, 92, 23 },    // reversed: empty
        { std::nanf (""), 100.0f, 1, 4 },
        { 100.0f, std::nanf (""), 4, 0 },
        { -50.0f, 1.0e30f, 1, 1023 },
    };

    for (const auto& c : cases)
    {
        // Neither result can be negative, so a value still at -1 shows that measureBand left it
        // unset, even for an empty range.
        float rms = -1.0f, flux = -1.0f;
        stage.measureBand (c.loHz, c.hiHz, rms, flux);

        if (c.lo > c.hi)
            EXPECT_EQ (rms, 0.0f) << c.loHz << ".." << c.hiHz;
        else
            EXPECT_FLOAT_EQ (rms, rmsOver (c.lo, c.hi)) << c.loHz << ".." << c.hiHz;

        EXPECT_GE (flux, 0.0f);
    }
}

} // namespace
} // namespace korvalin
