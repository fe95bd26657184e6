#include "processor/analysis/VectorLog1p.h"
#include "processor/analysis/VectorClones.h"

#include <cstdint>
#include <cstring>

namespace korvalin
{

KORVALIN_VECTOR_CLONES
void vectorLog1p (const float* source, float* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto x = source[i];
        const auto u = 1.0f + x;

        // log1p (x) = log (u) + log (1 + c / u), where c = x - (u - 1) is what the rounding of u lost
        // (exactly representable, and tiny against u, so c / u is the whole second logarithm).
        const auto correction = (x - (u - 1.0f)) / u;

        // u = 2^e * m with m in [sqrt (0.5), sqrt (2)), read from the bits: moving the exponent boundary
        // to sqrt (0.5) keeps f = m - 1 small in both directions.
        std::uint32_t bits;
        std::memcpy (&bits, &u, sizeof (bits));
        bits += 0x3f800000u - 0x3f3504f3u;
        const auto exponent = static_cast<float> (static_cast<std::int32_t> (bits >> 23) - 127);
        bits = (bits & 0x007fffffu) + 0x3f3504f3u;
        float mantissa;
        std::memcpy (&mantissa, &bits, sizeof (mantissa));

        // log (1 + f) = f - f²/2 + f³ P(f), P the minimax polynomial of Cephes' single-precision logarithm,
        // evaluated in pairs (Estrin's scheme) so the chain of dependent operations stays short; ln 2 is split
        // in two so e * ln 2 adds without rounding away the small terms.
        const auto f = mantissa - 1.0f;
        const auto z = f * f;
        const auto z2 = z * z;
        const auto p01 = 3.3333331174e-1f + -2.4999993993e-1f * f;
        const auto p23 = 2.0000714765e-1f + -1.6668057665e-1f * f;
        const auto p45 = 1.4249322787e-1f + -1.2420140846e-1f * f;
        const auto p67 = 1.1676998740e-1f + -1.1514610310e-1f * f;
        const auto p = ((p01 + p23 * z) + (p45 + p67 * z) * z2) + 7.0376836292e-2f * (z2 * z2);
        auto y = p * (f * z);
        y += -2.12194440e-4f * exponent;
        y += -0.5f * z;
        y += correction;
        destination[i] = (f + y) + 0.693359375f * exponent;
    }
}

} // namespace korvalin
