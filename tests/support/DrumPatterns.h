#pragma once

#include <cstdint>
#include <vector>

namespace korvalin::signals
{

/** Which instruments a synthesised drum pattern plays. */
struct DrumVoices
{
    bool kick = true;    // beats 1 and 3: a pitch-swept low sine, about 120 ms
    bool snare = true;   // beats 2 and 4: a noise burst over a 190 Hz tone, about 80 ms
    bool hats = false;   // every eighth note: a short bright noise tick
    bool bass = false;   // a held 55 Hz tone under everything
};

/** A four-beat drum pattern at `bpm`, repeated over numSamples, the first beat at sample 0. Deterministic. */
std::vector<float> drumPattern (double sampleRate, double bpm, int numSamples, DrumVoices voices, uint32_t seed = 7);

} // namespace korvalin::signals
