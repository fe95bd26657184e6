#pragma once

#include <cstdint>
#include <vector>

namespace korvalin::signals
{

/** Deterministic test signals, one float per sample. */

std::vector<float> silence (int numSamples);

std::vector<float> sine (double sampleRate, double hz, float amplitude, int numSamples, double startPhase = 0.0);

/** Uniform white noise in -amplitude..amplitude from a fixed seed. */
std::vector<float> noise (float amplitude, int numSamples, uint32_t seed = 1);

/** Noise bursts of `burstSeconds` starting every `periodSeconds`, silence in between. */
std::vector<float> noiseBursts (double sampleRate, double burstSeconds, double periodSeconds, float amplitude,
                                int numSamples, uint32_t seed = 1);

/** Short decaying clicks (a few milliseconds) at `bpm`, the first at sample `firstClick`. */
std::vector<float> clickTrack (double sampleRate, double bpm, float amplitude, int numSamples, int firstClick = 0);

/** Places a constant step of `amplitude` over [start, start + length) of `samples`. */
void addStep (std::vector<float>& samples, int start, int length, float amplitude);

/** Concatenates b after a. */
std::vector<float> concat (std::vector<float> a, const std::vector<float>& b);

} // namespace korvalin::signals
