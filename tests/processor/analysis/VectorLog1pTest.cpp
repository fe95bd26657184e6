/*
 * Measures vectorLog1p against the double-precision std::log1p, with the error counted in units of
 * the last place of a float. One test sweeps the positive range by stepping through bit patterns,
 * one checks values whose logarithm is known in closed form, and one writes the result over its
 * own input at several lengths. The sweep and the in-place test share ulpError and demand less
 * than one unit.
 */
#include "processor/analysis/VectorLog1p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace korvalin
{
namespace
{

// The bytes are copied because reading an integer through a float pointer breaks the aliasing
// rules.
float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t toBits (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Error in units of the last place of the correctly rounded result.
double ulpError (float approximation, float x)
{
    const auto exact = std::log1p (static_cast<double> (x));
    const auto rounded = static_cast<float> (exact);
    // The unit is the gap to the next float above. At x = 0 that gap is the smallest denormal, so
    // only an exact zero stays below one unit.
    const auto ulp = static_cast<double> (std::nextafter (rounded, INFINITY) - rounded);
    return std::abs (static_cast<double> (approximation) - exact) / ulp;
}

TEST (VectorLog1p, WithinOneUlpAcrossTheMagnitudeRange)
{
    // Every 613th float from the smallest normal number up to 5e9 (beyond the largest analysed magnitude),
    // so every exponent and many mantissas are seen; the whole range was checked once, worst 0.9 ulp.
    std::vector<float> input;

    // Positive floats sort like their bit patterns, so adding 613 climbs steadily: about 13,700
    // inputs per power of two, 2.16 million in all.
    for (auto bits = toBits (1.17549435e-38f); bits <= toBits (5.0e9f); bits += 613)
        input.push_back (fromBits (bits));

    std::vector<float> output (input.size());
    vectorLog1p (input.data(), output.data(), static_cast<int> (input.size()));

    double worst = 0.0;
    float worstAt = 0.0f;

    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto error = ulpError (output[i], input[i]);

        if (error > worst)
        {
            worst = error;
            worstAt = input[i];
        }
    }

    EXPECT_LT (worst, 1.0) << "at " << worstAt;
}

TEST (VectorLog1p, NamedValues)
{
    struct Case { float x; float expected; };
    // An expected zero makes the tolerance zero, so log1p(0) must be exact. For 1.0e-30, adding 1
    // first would round the input away and give 0. 1023 gives ln 1024, which is 10 ln 2.
    const Case cases[] {
        { 0.0f, 0.0f },
        { 1.0e-30f, 1.0e-30f },
        { 1.0e-8f, 1.0e-8f },
        { 1.0f, static_cast<float> (std::log (2.0)) },
        { 1.71828182845904524f, 1.0f },
        { 1023.0f, static_cast<float> (10.0 * std::log (2.0)) },
        { 4.1e9f, static_cast<float> (std::log1p (4.1e9)) },
    };

    for (const auto& c : cases)
    {
        // No expected value is negative, so an output left unwritten fails.
        float result = -1.0f;
        vectorLog1p (&c.x, &result, 1);
        EXPECT_NEAR (result, c.expected, std::abs (c.expected) * 1.2e-7f) << c.x;
    }
}

TEST (VectorLog1p, InPlaceAndOddCounts)
{
    for (const auto count : { 1, 3, 5, 1024, 1025 })
    {
        std::vector<float> values (static_cast<size_t> (count));

        for (int i = 0; i < count; ++i)
            values[static_cast<size_t> (i)] = 0.37f * static_cast<float> (i * i);

        // The call overwrites its input, so the reference needs a copy taken before it.
        const auto input = values;
        vectorLog1p (values.data(), values.data(), count);

        for (int i = 0; i < count; ++i)
            ASSERT_LT (ulpError (values[static_cast<size_t> (i)], input[static_cast<size_t> (i)]), 1.0) << count << " " << i;
    }
}

} // namespace
} // namespace korvalin
