#include "processor/analysis/RealFft.h"
#include "processor/analysis/VectorClones.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace korvalin
{
namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

// Four-point butterflies side by side, `count` of them: inputs a, b, c, d give a+b+c+d, then
// (a-c) - i(b-d), (a+c) - (b+d) and (a-c) + i(b-d), the last three turned by the twiddles w, w², w³.
// Every array is a stream of its own (no two overlap), which lets the compiler run the loop in vector
// registers.
template <bool turned>
inline void butterflies (int count,
                         const float* __restrict aRe, const float* __restrict aIm,
                         const float* __restrict bRe, const float* __restrict bIm,
                         const float* __restrict cRe, const float* __restrict cIm,
                         const float* __restrict dRe, const float* __restrict dIm,
                         float* __restrict y0Re, float* __restrict y0Im,
                         float* __restrict y1Re, float* __restrict y1Im,
                         float* __restrict y2Re, float* __restrict y2Im,
                         float* __restrict y3Re, float* __restrict y3Im,
                         const float* __restrict w) noexcept
{
    for (int q = 0; q < count; ++q)
    {
        const auto sumAcRe = aRe[q] + cRe[q], sumAcIm = aIm[q] + cIm[q];
        const auto difAcRe = aRe[q] - cRe[q], difAcIm = aIm[q] - cIm[q];
        const auto sumBdRe = bRe[q] + dRe[q], sumBdIm = bIm[q] + dIm[q];
        const auto difBdRe = bRe[q] - dRe[q], difBdIm = bIm[q] - dIm[q];

        const auto x1Re = difAcRe + difBdIm, x1Im = difAcIm - difBdRe;
        const auto x2Re = sumAcRe - sumBdRe, x2Im = sumAcIm - sumBdIm;
        const auto x3Re = difAcRe - difBdIm, x3Im = difAcIm + difBdRe;

        y0Re[q] = sumAcRe + sumBdRe;
        y0Im[q] = sumAcIm + sumBdIm;

        if constexpr (turned)
        {
            y1Re[q] = x1Re * w[0] - x1Im * w[1];
            y1Im[q] = x1Re * w[1] + x1Im * w[0];
            y2Re[q] = x2Re * w[2] - x2Im * w[3];
            y2Im[q] = x2Re * w[3] + x2Im * w[2];
            y3Re[q] = x3Re * w[4] - x3Im * w[5];
            y3Im[q] = x3Re * w[5] + x3Im * w[4];
        }
        else
        {
            y1Re[q] = x1Re;  y1Im[q] = x1Im;
            y2Re[q] = x2Re;  y2Im[q] = x2Im;
            y3Re[q] = x3Re;  y3Im[q] = x3Im;
        }
    }
}

KORVALIN_VECTOR_CLONES
void turnedButterflies (int count,
                        const float* __restrict aRe, const float* __restrict aIm,
                        const float* __restrict bRe, const float* __restrict bIm,
                        const float* __restrict cRe, const float* __restrict cIm,
                        const float* __restrict dRe, const float* __restrict dIm,
                        float* __restrict y0Re, float* __restrict y0Im,
                        float* __restrict y1Re, float* __restrict y1Im,
                        float* __restrict y2Re, float* __restrict y2Im,
                        float* __restrict y3Re, float* __restrict y3Im,
                        const float* __restrict w) noexcept
{
    butterflies<true> (count, aRe, aIm, bRe, bIm, cRe, cIm, dRe, dIm, y0Re, y0Im, y1Re, y1Im, y2Re, y2Im, y3Re, y3Im, w);
}

// The last pass's butterflies, whose only twiddles are 1.
KORVALIN_VECTOR_CLONES
void plainButterflies (int count,
                       const float* __restrict aRe, const float* __restrict aIm,
                       const float* __restrict bRe, const float* __restrict bIm,
                       const float* __restrict cRe, const float* __restrict cIm,
                       const float* __restrict dRe, const float* __restrict dIm,
                       float* __restrict y0Re, float* __restrict y0Im,
                       float* __restrict y1Re, float* __restrict y1Im,
                       float* __restrict y2Re, float* __restrict y2Im,
                       float* __restrict y3Re, float* __restrict y3Im) noexcept
{
    butterflies<false> (count, aRe, aIm, bRe, bIm, cRe, cIm, dRe, dIm, y0Re, y0Im, y1Re, y1Im, y2Re, y2Im, y3Re, y3Im,
                        nullptr);
}

// A pass whose stride is known at compile time: the outputs of one twiddle lie at known distances, so
// the few butterflies per twiddle run in vector registers without a loop and a call of their own.
template <int stride>
inline void fixedStridePass (int quarter, const float* __restrict inRe, const float* __restrict inIm,
                      float* __restrict outRe, float* __restrict outIm, const float* __restrict twiddles) noexcept
{
    const auto jump = stride * quarter;

    for (int p = 0; p < quarter; ++p)
    {
        const auto* w = twiddles + 6 * p;

        for (int q = 0; q < stride; ++q)
        {
            const auto in = stride * p + q;
            const auto out = 4 * stride * p + q;

            const auto sumAcRe = inRe[in] + inRe[in + 2 * jump], sumAcIm = inIm[in] + inIm[in + 2 * jump];
            const auto difAcRe = inRe[in] - inRe[in + 2 * jump], difAcIm = inIm[in] - inIm[in + 2 * jump];
            const auto sumBdRe = inRe[in + jump] + inRe[in + 3 * jump], sumBdIm = inIm[in + jump] + inIm[in + 3 * jump];
            const auto difBdRe = inRe[in + jump] - inRe[in + 3 * jump], difBdIm = inIm[in + jump] - inIm[in + 3 * jump];

            const auto x1Re = difAcRe + difBdIm, x1Im = difAcIm - difBdRe;
            const auto x2Re = sumAcRe - sumBdRe, x2Im = sumAcIm - sumBdIm;
            const auto x3Re = difAcRe - difBdIm, x3Im = difAcIm + difBdRe;

            outRe[out] = sumAcRe + sumBdRe;
            outIm[out] = sumAcIm + sumBdIm;
            outRe[out + stride] = x1Re * w[0] - x1Im * w[1];
            outIm[out + stride] = x1Re * w[1] + x1Im * w[0];
            outRe[out + 2 * stride] = x2Re * w[2] - x2Im * w[3];
            outIm[out + 2 * stride] = x2Re * w[3] + x2Im * w[2];
            outRe[out + 3 * stride] = x3Re * w[4] - x3Im * w[5];
            outIm[out + 3 * stride] = x3Re * w[5] + x3Im * w[4];
        }
    }
}

KORVALIN_VECTOR_CLONES
void stride4Pass (int quarter, const float* __restrict inRe, const float* __restrict inIm,
                  float* __restrict outRe, float* __restrict outIm, const float* __restrict twiddles) noexcept
{
    fixedStridePass<4> (quarter, inRe, inIm, outRe, outIm, twiddles);
}

KORVALIN_VECTOR_CLONES
void stride16Pass (int quarter, const float* __restrict inRe, const float* __restrict inIm,
                   float* __restrict outRe, float* __restrict outIm, const float* __restrict twiddles) noexcept
{
    fixedStridePass<16> (quarter, inRe, inIm, outRe, outIm, twiddles);
}

// The first pass, where the twiddles change with every butterfly and the four results of butterfly p
// land next to each other at 4p: the loop runs along the twiddles.
KORVALIN_VECTOR_CLONES
void firstPass (int quarter, const float* __restrict inRe, const float* __restrict inIm,
                const float* __restrict w1Re, const float* __restrict w1Im,
                const float* __restrict w2Re, const float* __restrict w2Im,
                const float* __restrict w3Re, const float* __restrict w3Im,
                float* __restrict outRe, float* __restrict outIm) noexcept
{
    for (int p = 0; p < quarter; ++p)
    {
        const auto aRe = inRe[p], aIm = inIm[p];
        const auto bRe = inRe[p + quarter], bIm = inIm[p + quarter];
        const auto cRe = inRe[p + 2 * quarter], cIm = inIm[p + 2 * quarter];
        const auto dRe = inRe[p + 3 * quarter], dIm = inIm[p + 3 * quarter];

        const auto sumAcRe = aRe + cRe, sumAcIm = aIm + cIm;
        const auto difAcRe = aRe - cRe, difAcIm = aIm - cIm;
        const auto sumBdRe = bRe + dRe, sumBdIm = bIm + dIm;
        const auto difBdRe = bRe - dRe, difBdIm = bIm - dIm;

        const auto x1Re = difAcRe + difBdIm, x1Im = difAcIm - difBdRe;
        const auto x2Re = sumAcRe - sumBdRe, x2Im = sumAcIm - sumBdIm;
        const auto x3Re = difAcRe - difBdIm, x3Im = difAcIm + difBdRe;

        outRe[4 * p] = sumAcRe + sumBdRe;
        outIm[4 * p] = sumAcIm + sumBdIm;
        outRe[4 * p + 1] = x1Re * w1Re[p] - x1Im * w1Im[p];
        outIm[4 * p + 1] = x1Re * w1Im[p] + x1Im * w1Re[p];
        outRe[4 * p + 2] = x2Re * w2Re[p] - x2Im * w2Im[p];
        outIm[4 * p + 2] = x2Re * w2Im[p] + x2Im * w2Re[p];
        outRe[4 * p + 3] = x3Re * w3Re[p] - x3Im * w3Im[p];
        outIm[4 * p + 3] = x3Re * w3Im[p] + x3Im * w3Re[p];
    }
}

// The last pass when the point count is an odd power of two: two-point butterflies, whose twiddle is 1.
KORVALIN_VECTOR_CLONES
void twoPointRun (int count,
                  const float* __restrict aRe, const float* __restrict aIm,
                  const float* __restrict bRe, const float* __restrict bIm,
                  float* __restrict sumRe, float* __restrict sumIm,
                  float* __restrict difRe, float* __restrict difIm) noexcept
{
    for (int q = 0; q < count; ++q)
    {
        sumRe[q] = aRe[q] + bRe[q];
        sumIm[q] = aIm[q] + bIm[q];
        difRe[q] = aRe[q] - bRe[q];
        difIm[q] = aIm[q] - bIm[q];
    }
}

// Even samples become the real parts and odd samples the imaginary parts of half as many points.
KORVALIN_VECTOR_CLONES
void deinterleave (int half, const float* __restrict input, float* __restrict re, float* __restrict im) noexcept
{
    for (int n = 0; n < half; ++n)
    {
        re[n] = input[2 * n];
        im[n] = input[2 * n + 1];
    }
}

// Magnitudes of bins 1 .. half-1 from Z, the transform of the packed points: the even samples' spectrum is
// (Z[k] + conj Z[half-k]) / 2, the odd samples' (Z[k] - conj Z[half-k]) / 2i, and X[k] = even + w^k odd
// with w = exp (-2πi / size).
KORVALIN_VECTOR_CLONES
void unpackedMagnitudes (int half, const float* __restrict zRe, const float* __restrict zIm,
                         const float* __restrict wRe, const float* __restrict wIm, float* __restrict output) noexcept
{
    for (int k = 1; k < half; ++k)
    {
        const auto mirrored = half - k;
        const auto evenRe = zRe[k] + zRe[mirrored];
        const auto evenIm = zIm[k] - zIm[mirrored];
        const auto oddRe = zIm[k] + zIm[mirrored];
        const auto oddIm = zRe[mirrored] - zRe[k];
        const auto xRe = evenRe + (wRe[k] * oddRe - wIm[k] * oddIm);
        const auto xIm = evenIm + (wRe[k] * oddIm + wIm[k] * oddRe);

        // Everything above was twice the bin; halving is exact.
        output[k] = 0.5f * std::sqrt (xRe * xRe + xIm * xIm);
    }
}

} // namespace

RealFft::RealFft (int order)
{
    assert (order >= 1 && order <= 30);

    size = 1 << order;
    half = size / 2;

    // Self-sorting passes: each takes sub-transforms of `length` points interleaved `stride` apart and
    // leaves the results in natural order, so no bit-reversal is needed.
    int twiddleCount = 0;

    for (int length = half, stride = 1; length > 1;)
    {
        const auto radix = length >= 4 ? 4 : 2;
        passes.push_back ({ radix, length, stride, twiddleCount });

        if (radix == 4)
            twiddleCount += 12 * (length / 4);

        length /= radix;
        stride *= radix;
    }

    passTwiddles.resize (static_cast<size_t> (twiddleCount));

    for (const auto& pass : passes)
    {
        if (pass.radix != 4)
            continue;

        const auto quarter = pass.length / 4;
        auto* table = passTwiddles.data() + pass.twiddleOffset;

        for (int p = 0; p < quarter; ++p)
        {
            for (int power = 1; power <= 3; ++power)
            {
                const auto angle = -twoPi * static_cast<double> (power * p) / static_cast<double> (pass.length);
                const auto re = static_cast<float> (std::cos (angle));
                const auto im = static_cast<float> (std::sin (angle));

                // Component by component for the first pass, which runs along p ...
                table[(2 * power - 2) * quarter + p] = re;
                table[(2 * power - 1) * quarter + p] = im;

                // ... and butterfly by butterfly for the others, which read six at a time.
                table[6 * quarter + 6 * p + 2 * power - 2] = re;
                table[6 * quarter + 6 * p + 2 * power - 1] = im;
            }
        }
    }

    unpackRe.resize (static_cast<size_t> (half));
    unpackIm.resize (static_cast<size_t> (half));

    for (int k = 0; k < half; ++k)
    {
        const auto angle = -twoPi * static_cast<double> (k) / static_cast<double> (size);
        unpackRe[static_cast<size_t> (k)] = static_cast<float> (std::cos (angle));
        unpackIm[static_cast<size_t> (k)] = static_cast<float> (std::sin (angle));
    }

    for (int i = 0; i < 2; ++i)
    {
        workRe[i].resize (static_cast<size_t> (half));
        workIm[i].resize (static_cast<size_t> (half));
    }
}

void RealFft::performFrequencyOnlyForwardTransform (float* inputOutputData, bool ignoreNegativeFreqs) noexcept
{
    transformPacked (inputOutputData);
    writeMagnitudes (inputOutputData, ignoreNegativeFreqs);
}

void RealFft::transformPacked (const float* input) noexcept
{
    deinterleave (half, input, workRe[0].data(), workIm[0].data());

    resultIndex = 0;

    for (const auto& pass : passes)
    {
        const auto from = resultIndex;
        const auto to = 1 - resultIndex;

        if (pass.radix == 4)
            radix4Pass (pass, workRe[from].data(), workIm[from].data(), workRe[to].data(), workIm[to].data());
        else
            radix2Pass (pass, workRe[from].data(), workIm[from].data(), workRe[to].data(), workIm[to].data());

        resultIndex = to;
    }
}

void RealFft::radix4Pass (const Pass& pass, const float* inRe, const float* inIm,
                          float* outRe, float* outIm) const noexcept
{
    const auto quarter = pass.length / 4;
    const auto stride = pass.stride;
    const auto* table = passTwiddles.data() + pass.twiddleOffset;

    if (stride == 1)
    {
        firstPass (quarter, inRe, inIm, table, table + quarter, table + 2 * quarter, table + 3 * quarter,
                   table + 4 * quarter, table + 5 * quarter, outRe, outIm);
        return;
    }

    // The same twiddles once more, six to a butterfly (w, w², w³, real and imaginary part each).
    const auto* twiddles = table + 6 * quarter;

    if (stride == 4 && quarter > 1)
    {
        stride4Pass (quarter, inRe, inIm, outRe, outIm, twiddles);
        return;
    }

    if (stride == 16 && quarter > 1)
    {
        stride16Pass (quarter, inRe, inIm, outRe, outIm, twiddles);
        return;
    }

    const auto jump = stride * quarter;

    for (int p = 0; p < quarter; ++p)
    {
        const auto* aRe = inRe + stride * p;
        const auto* aIm = inIm + stride * p;
        auto* yRe = outRe + 4 * stride * p;
        auto* yIm = outIm + 4 * stride * p;

        // The last pass's only twiddles are 1.
        if (quarter == 1)
            plainButterflies (stride, aRe, aIm, aRe + jump, aIm + jump, aRe + 2 * jump, aIm + 2 * jump,
                              aRe + 3 * jump, aIm + 3 * jump,
                              yRe, yIm, yRe + stride, yIm + stride, yRe + 2 * stride, yIm + 2 * stride,
                              yRe + 3 * stride, yIm + 3 * stride);
        else
            turnedButterflies (stride, aRe, aIm, aRe + jump, aIm + jump, aRe + 2 * jump, aIm + 2 * jump,
                               aRe + 3 * jump, aIm + 3 * jump,
                               yRe, yIm, yRe + stride, yIm + stride, yRe + 2 * stride, yIm + 2 * stride,
                               yRe + 3 * stride, yIm + 3 * stride, twiddles + 6 * p);
    }
}

void RealFft::radix2Pass (const Pass& pass, const float* inRe, const float* inIm,
                          float* outRe, float* outIm) noexcept
{
    // Only ever the last pass, on two-point sub-transforms, whose twiddle is 1.
    const auto stride = pass.stride;
    twoPointRun (stride, inRe, inIm, inRe + stride, inIm + stride, outRe, outIm, outRe + stride, outIm + stride);
}

void RealFft::writeMagnitudes (float* output, bool ignoreNegativeFreqs) const noexcept
{
    const auto* zRe = workRe[resultIndex].data();
    const auto* zIm = workIm[resultIndex].data();

    output[0] = std::abs (zRe[0] + zIm[0]);
    output[half] = std::abs (zRe[0] - zIm[0]);
    unpackedMagnitudes (half, zRe, zIm, unpackRe.data(), unpackIm.data(), output);

    auto* rest = output + half + 1;

    if (! ignoreNegativeFreqs)
    {
        for (int k = 1; k < half; ++k)
            output[size - k] = output[k];

        rest = output + size;
    }

    std::fill (rest, output + 2 * size, 0.0f);
}

} // namespace korvalin
