#pragma once

namespace korvalin
{

/** Entries of level history a gate can be set from: about one second of display refreshes. */
constexpr int autoGateMinimumHistory = 60;

/** The most level history one gate is computed from. */
constexpr int autoGateMaximumHistory = 512;

/** A band's gate from its recent levels (0..1, any order): just under its loudest moments, at most 85 % of the
    98th percentile and never above the 75th percentile, capped at 0.9; 0 for a band whose 98th percentile
    stays under 0.05. Reads the first min(count, 512) levels; no allocation. The caller decides whether enough
    history is held. */
float computeAutoGate (const float* levels, int count) noexcept;

} // namespace korvalin
