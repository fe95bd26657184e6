/*
 * Builds a mono drum loop by adding short synthesised hits into one silent buffer. The pattern
 * advances in eighth notes, and each eighth decides from its place in the bar which voices to
 * start. Snare and hats draw from the same seeded noise sequence, so the same arguments repeat the
 * same samples, while switching the hats on also changes the snare's noise. The sum is not
 * clipped.
 */
#include "DrumPatterns.h"

#include <algorithm>
#include <cmath>

namespace korvalin::signals
{
namespace
{

constexpr double twoPi = 6.283185307179586;

/** Adds `length` samples of `voice(t)` (t in seconds from the hit) at `start`. */
template <typename Voice>
void addHit (std::vector<float>& out, double sampleRate, int start, double seconds, Voice voice)
{
    // A hit that would run past the end of the buffer is cut off there.
    const auto length = static_cast<int> (seconds * sampleRate);
    for (int k = 0; k < length && start + k < static_cast<int> (out.size()); ++k)
        out[static_cast<size_t> (start + k)] += voice (k / sampleRate);
}

} // namespace

std::vector<float> drumPattern (double sampleRate, double bpm, int numSamples, DrumVoices voices, uint32_t seed)
{
    // A negative sample count gives an empty result.
    std::vector<float> out (static_cast<size_t> (std::max (numSamples, 0)), 0.0f);
    const auto beatSamples = 60.0 / bpm * sampleRate;

    auto state = seed;
    auto noise = [&state]
    {
        // A linear congruential step that relies on unsigned 32-bit wrap-around. The upper 24
        // bits, divided by 2^23 and shifted down by one, give values from -1 up to just below 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    };

    // Each start is computed from the eighth's index, so rounding never accumulates. At 120 bpm
    // and 48000 Hz a beat is 24000 samples and the eighths start at 0, 12000, 24000 and so on. The
    // tempo must be positive for the loop to advance.
    for (int eighth = 0; eighth * 0.5 * beatSamples < numSamples; ++eighth)
    {
        const auto start = static_cast<int> (eighth * 0.5 * beatSamples);
        // Beats count from 0 here: eighth 2 is beat 1 and gets a snare, eighth 4 is beat 2 and
        // gets a kick.
        const auto beatInBar = (eighth / 2) % 4;
        const auto onBeat = eighth % 2 == 0;

        if (voices.kick && onBeat && beatInBar % 2 == 0)
        {
            addHit (out, sampleRate, start, 0.12, [] (double t)
            {
                // The pitch falls from about 120 Hz to 50 Hz; the phase is the integral of that sweep.
                const auto phase = twoPi * (50.0 * t + 70.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
                return static_cast<float> (0.8 * std::exp (-t / 0.05) * std::sin (phase));
            });
        }

        if (voices.snare && onBeat && beatInBar % 2 == 1)
        {
            addHit (out, sampleRate, start, 0.08, [&noise] (double t)
            {
                const auto envelope = std::exp (-t / 0.025);
                return static_cast<float> (envelope * (0.3 * std::sin (twoPi * 190.0 * t) + 0.4 * double (noise())));
            });
        }

        if (voices.hats)
        {
            // Starts afresh for every tick, so its first sample is the plain noise value.
            auto previous = 0.0f;
            addHit (out, sampleRate, start, 0.03, [&noise, &previous] (double t)
            {
                // The difference of white noise leaves mostly the top octaves.
                const auto white = noise();
                const auto bright = white - previous;
                previous = white;
                return static_cast<float> (0.12 * std::exp (-t / 0.008)) * bright;
            });
        }
    }

    // The phase runs from the start of the buffer, so the tone holds through the hits without a
    // break.
    if (voices.bass)
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += 0.25f * static_cast<float> (std::sin (twoPi * 55.0 * static_cast<double> (i) / sampleRate));

    return out;
}

} // namespace korvalin::signals
