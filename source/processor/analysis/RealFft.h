#pragma once

#include <vector>

namespace korvalin
{

/** Forward transform of 2^order real samples that keeps only each bin's magnitude, called like
    juce::dsp::FFT::performFrequencyOnlyForwardTransform and giving the same values within float rounding.

    The real input is packed into half as many complex points, transformed by radix-4 passes over separate
    real and imaginary arrays (loops the compiler turns into vector code), and unpacked into bins.
    Tables and work arrays are made at construction; a transform allocates nothing, takes no lock and
    makes no system call. One instance serves one thread at a time: the work arrays are its own. */
class RealFft
{
public:
    /** order >= 1: a transform of 2^order points. */
    explicit RealFft (int order);

    int getSize() const noexcept { return size; }

    /** inputOutputData holds 2 * getSize() floats, the first getSize() of them the real input.
        Afterwards entry k is |X[k]|, unscaled, for k below getSize() / 2 + 1 when ignoreNegativeFreqs is
        true (the rest zero), else for every k below getSize() (the upper half mirrors the lower one;
        the rest zero). */
    void performFrequencyOnlyForwardTransform (float* inputOutputData, bool ignoreNegativeFreqs = false) noexcept;

private:
    struct Pass
    {
        int radix;       // 4 or 2
        int length;      // points of the sub-transforms this pass starts from
        int stride;      // interleaved sub-transforms
        int twiddleOffset;
    };

    void transformPacked (const float* input) noexcept;
    void radix4Pass (const Pass&, const float* inRe, const float* inIm, float* outRe, float* outIm) const noexcept;
    static void radix2Pass (const Pass&, const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept;
    void writeMagnitudes (float* output, bool ignoreNegativeFreqs) const noexcept;

    int size = 0;
    int half = 0;
    std::vector<Pass> passes;
    std::vector<float> passTwiddles;                // per radix-4 pass: w^p, w^2p, w^3p in two layouts
    std::vector<float> unpackRe, unpackIm;          // exp (-2πik / size) for k below half
    std::vector<float> workRe[2], workIm[2];
    int resultIndex = 0;
};

} // namespace korvalin
