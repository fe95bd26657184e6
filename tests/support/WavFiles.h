#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace korvalin
{

/** Writes a WAV file: 16-bit integer or 32-bit float samples. False when the file cannot be written. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

/** Reads a whole WAV file into `audio`; false when it is not a readable WAV file. */
bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

/** One channel from a vector, or the same vector on every channel. */
juce::AudioBuffer<float> makeBuffer (const std::vector<float>& samples, int numChannels = 1);

} // namespace korvalin
