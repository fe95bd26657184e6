/*
 * Moves whole WAV files to and from float buffers through JUCE's WAV format, and builds such
 * buffers from plain sample vectors. Reading and writing report failure through their return
 * value.
 */
#include "WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvalin
{

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    // JUCE's output stream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return false;

    // JUCE writes 32-bit WAV data as IEEE float and 16-bit as integers.
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             static_cast<unsigned int> (audio.getNumChannels()),
                                                                             bitsPerSample, {}, 0));

    // Without a writer, the stream is still owned here and closes on return.
    if (writer == nullptr)
        return false;

    stream.release();  // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::WavAudioFormat format;
    // The flag makes JUCE delete the released stream if it can't create a reader.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    // A buffer's length is an int, so longer files are refused before the cast below. Up to here
    // the caller's `audio` and `sampleRate` are untouched.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    sampleRate = reader->sampleRate;
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

juce::AudioBuffer<float> makeBuffer (const std::vector<float>& samples, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, static_cast<int> (samples.size()));

    for (int channel = 0; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, samples.data(), static_cast<int> (samples.size()));

    return buffer;
}

} // namespace korvalin
