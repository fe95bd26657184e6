#pragma once

namespace korvalin
{

/** destination[i] = log (1 + source[i]) for finite source values >= 0, within one unit in the last place of
    the exact value. Branch-free and without library calls, so the loop runs in vector registers; the two
    arrays may be the same but must not otherwise overlap. Other inputs (negative, infinite, NaN) give
    unspecified finite or NaN results. */
void vectorLog1p (const float* source, float* destination, int count) noexcept;

} // namespace korvalin
