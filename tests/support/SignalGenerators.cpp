/*
 * Computes test signals from the arguments alone, so the same call gives the same samples again.
 * The generators start from silence(), which sets the length and turns a negative count into an
 * empty vector, and then fill in samples. addStep() and concat() work on signals that already
 * exist.
 */
#include "SignalGenerators.h"

#include <algorithm>
#include <cmath>

namespace korvalin::signals
{
namespace
{

// xorshift32: the same sequence on every platform and standard library.
struct NoiseSource
{
    // Xorshift can never leave a state of zero, so seed 0 is replaced by a fixed non-zero one.
    explicit NoiseSource (uint32_t seed) : state (seed != 0 ? seed : 0x9e3779b9u) {}

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to -1..1: 2147483648 gives 0, and 1 gives -1 after rounding.
        return static_cast<float> (state) / 2147483648.0f - 1.0f;
    }

    uint32_t state;
};

} // namespace

std::vector<float> silence (int numSamples)
{
    return std::vector<float> (static_cast<size_t> (std::max (numSamples, 0)), 0.0f);
}

std::vector<float> sine (double sampleRate, double hz, float amplitude, int numSamples, double startPhase)
{
    auto out = silence (numSamples);
    const auto step = 2.0 * 3.14159265358979323846 * hz / sampleRate;

    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * static_cast<float> (std::sin (startPhase + step * static_cast<double> (i)));

    return out;
}

std::vector<float> noise (float amplitude, int numSamples, uint32_t seed)
{
    auto out = silence (numSamples);
    NoiseSource source (seed);

    for (auto& sample : out)
        sample = amplitude * source.next();

    return out;
}

std::vector<float> noiseBursts (double sampleRate, double burstSeconds, double periodSeconds, float amplitude,
                                int numSamples, uint32_t seed)
{
    auto out = silence (numSamples);
    NoiseSource source (seed);
    // At least 1, because it is the divisor below. At 48000 Hz, a burst of 0.25 s every 0.5 s
    // fills the first 12000 of each 24000 samples.
    const auto period = std::max (1, static_cast<int> (periodSeconds * sampleRate));
    const auto burst = static_cast<int> (burstSeconds * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        // Drawn for the silent samples too, so a burst holds the same values that noise() gives at
        // those positions for the same seed and amplitude.
        const auto value = amplitude * source.next();

        if (i % period < burst)
            out[static_cast<size_t> (i)] = value;
    }

    return out;
}

std::vector<float> clickTrack (double sampleRate, double bpm, float amplitude, int numSamples, int firstClick)
{
    auto out = silence (numSamples);
    const auto interval = 60.0 / bpm * sampleRate;
    const auto clickLength = static_cast<int> (0.003 * sampleRate);

    // start keeps its fraction so that rounding does not add up: at 44100 Hz and 130 bpm the
    // interval is about 20353.85, and the clicks begin at 0, 20353 and 40707. bpm must be positive
    // for start to advance.
    for (double start = firstClick; start < numSamples; start += interval)
    {
        const auto first = static_cast<int> (start);

        for (int k = 0; k < clickLength && first + k < numSamples; ++k)
        {
            // Falls from 1 towards e^-5, about 0.007, over the click (132 samples at 44100 Hz),
            // while the sign flips at every sample.
            const auto decay = std::exp (-5.0 * k / clickLength);
            out[static_cast<size_t> (first + k)] = amplitude * static_cast<float> (decay) * ((k & 1) == 0 ? 1.0f : -1.0f);
        }
    }

    return out;
}

void addStep (std::vector<float>& samples, int start, int length, float amplitude)
{
    // Cuts the step off at the vector's end: start 90 and length 30 in 100 samples set 90 to 99.
    const auto end = std::min (static_cast<size_t> (start + length), samples.size());

    for (auto i = static_cast<size_t> (std::max (start, 0)); i < end; ++i)
        samples[i] = amplitude;
}

std::vector<float> concat (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

} // namespace korvalin::signals
