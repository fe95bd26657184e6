// Developer tool: runs the processor's analysis offline over a WAV file and writes every analysis
// frame as one CSV row.
//
//   korvalin_analyse [--block N] [--sensitivity X] [--bands "<band layout text>"] [--spectrum]
//                    input.wav [output.csv]
//
// The file is analysed at its own sample rate in blocks of N samples (default 512). Without an
// output file the CSV goes to standard output.

#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "records/text/BandConfigText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

// parseArguments() refuses larger blocks, and run() empties the FIFO after each one, so the frames
// of different blocks don't pile up.
constexpr int maxBlockSize = 65536;  // at most 128 frames per block: the slot's FIFO never runs full

struct Options
{
    int blockSize = 512;
    float sensitivity = 1.0f;
    // Tells an explicit value from the default: without the option, the processor's own parameter
    // is left alone.
    bool hasSensitivity = false;
    juce::String bands;
    bool spectrum = false;
    juce::String input;
    juce::String output;
};

void printUsage()
{
    std::fprintf (stderr, "usage: korvalin_analyse [--block N] [--sensitivity X] [--bands \"<layout>\"] [--spectrum] "
                          "input.wav [output.csv]\n"
                          "  --block N        samples per processBlock call, 1..%d (default 512)\n"
                          "  --sensitivity X  the sensitivity parameter, 0.1..8 (default 1)\n"
                          "  --bands TEXT     band layout in the saved-state text form, e.g. \"2;20,250,Low;250,20000,High\"\n"
                          "  --spectrum       append the 96 spectrum columns spec_0..spec_95\n",
                  maxBlockSize);
}

// Returns false on an unknown option, a block size out of range or a wrong number of files.
// Options and file names may come in any order.
bool parseArguments (const juce::StringArray& args, Options& options)
{
    juce::StringArray files;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An option that needs a value but stands last matches none of the branches that take one,
        // and ends up refused as unknown.
        const auto hasValue = i + 1 < args.size();

        if (arg == "--block" && hasValue)
        {
            // Text without a number reads as 0, so "--block abc" fails the range check.
            options.blockSize = args[++i].getIntValue();

            if (options.blockSize < 1 || options.blockSize > maxBlockSize)
                return false;
        }
        else if (arg == "--sensitivity" && hasValue)
        {
            options.sensitivity = args[++i].getFloatValue();
            options.hasSensitivity = true;
        }
        else if (arg == "--bands" && hasValue)
        {
            options.bands = args[++i];
        }
        else if (arg == "--spectrum")
        {
            options.spectrum = true;
        }
        else if (arg.startsWith ("--"))
        {
            return false;
        }
        else
        {
            files.add (arg);
        }
    }

    if (files.size() < 1 || files.size() > 2)
        return false;

    options.input = files[0];
    options.output = files.size() > 1 ? files[1] : juce::String();
    return true;
}

// The column order must match writeFrame(): 17 fixed columns, four per band, then the optional
// spectrum.
void writeHeader (std::FILE* out, bool spectrum)
{
    std::fputs ("frameIndex,bpm,beatPosition,beatPhase,hostSynced,bandCount,level,crest,totalFlux,dropFlash,"
                "dynamicsRatio,hitDensity,silent,transient,section,sectionIntensity,sectionBoundary", out);

    // Covers the maximum number of bands, not the layout's own count, so the columns are the same
    // for every layout.
    for (int i = 0; i < korvalin::maxBands; ++i)
        std::fprintf (out, ",raw_%d,gated_%d,level_%d,hit_%d", i, i, i, i);

    if (spectrum)
        for (int j = 0; j < korvalin::spectrumBandCount; ++j)
            std::fprintf (out, ",spec_%d", j);

    std::fputc ('\n', out);
}

void writeFrame (std::FILE* out, const korvalin::AnalysisFrame& f, bool spectrum)
{
    // %.9g keeps every float exact when read back; %.17g does the same for the two doubles.
    std::fprintf (out, "%d,%.17g,%.17g,%.9g,%d,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d,%d,%d,%.9g,%d",
                  static_cast<int> (f.frameIndex), f.bpm, f.beatPosition, static_cast<double> (f.beatPhase),
                  f.hostSynced ? 1 : 0, static_cast<int> (f.bandCount), static_cast<double> (f.level),
                  static_cast<double> (f.crest), static_cast<double> (f.totalFlux), static_cast<double> (f.dropFlash),
                  static_cast<double> (f.dynamicsRatio), static_cast<double> (f.hitDensity), f.silent ? 1 : 0,
                  f.transient ? 1 : 0, static_cast<int> (f.section), static_cast<double> (f.sectionIntensity),
                  f.sectionBoundary ? 1 : 0);

    // Writes unused band entries too, to stay in line with the header; bandCount tells a reader
    // how many of them matter.
    for (const auto& band : f.bands)
        std::fprintf (out, ",%.9g,%.9g,%.9g,%.9g", static_cast<double> (band.raw), static_cast<double> (band.gated),
                      static_cast<double> (band.level), static_cast<double> (band.hit));

    if (spectrum)
        for (const auto value : f.spectrum)
            std::fprintf (out, ",%.9g", static_cast<double> (value));

    std::fputc ('\n', out);
}

// Returns 2 when the input can't be read, 3 when the output can't be opened or fully written, and
// 0 on success; main() uses 1 for bad arguments.
int run (const Options& options)
{
    // A relative path is resolved against the working directory, while an absolute one is taken as
    // it is.
    const juce::File inputFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.input));
    juce::WavAudioFormat wav;
    auto stream = inputFile.createInputStream();
    // With false, JUCE leaves the stream alone on failure, so the unique_ptr must keep it until a
    // reader exists.
    std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? wav.createReaderFor (stream.get(), false) : nullptr);

    if (reader != nullptr)
        stream.release();  // the reader owns it now

    if (reader == nullptr)
    {
        std::fprintf (stderr, "korvalin_analyse: cannot read %s as a WAV file\n", options.input.toRawUTF8());
        return 2;
    }

    std::FILE* out = stdout;

    if (options.output.isNotEmpty())
    {
        const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);
        // Opening before the analysis makes a bad path fail early; "w" empties an existing file.
        out = std::fopen (outputFile.getFullPathName().toRawUTF8(), "w");

        if (out == nullptr)
        {
            std::fprintf (stderr, "korvalin_analyse: cannot write %s\n", options.output.toRawUTF8());
            return 3;
        }
    }

    korvalin::KorvalinSyncProcessor processor;

    if (options.hasSensitivity)
    {
        auto* parameter = processor.parameters.getParameter (korvalin::ParameterIds::sensitivity);
        // The host-facing setter expects a value normalised to 0..1, hence the conversion.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (options.sensitivity));
    }

    if (options.bands.isNotEmpty())
        processor.setBandConfig (korvalin::parseBandConfig (options.bands));

    // Sensitivity and bands are set before this point, so the first block is already analysed with
    // them.
    processor.prepareToPlay (reader->sampleRate, options.blockSize);

    // Mono stays mono; of a file with more than two channels, the first two are used.
    const auto channels = juce::jlimit (1, 2, static_cast<int> (reader->numChannels));
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    korvalin::AnalysisFrame frame;
    writeHeader (out, options.spectrum);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += options.blockSize)
    {
        // The last block may be shorter: 1,000 samples in blocks of 512 give 512 and then 488.
        const auto count = static_cast<int> (std::min<juce::int64> (options.blockSize, reader->lengthInSamples - position));
        // The final true keeps the allocated memory when the block shrinks.
        block.setSize (channels, count, false, false, true);
        reader->read (&block, 0, count, position, true, channels > 1);
        processor.processBlock (block, midi);

        // One block can yield several frames or none, so the queue is emptied before the next
        // block goes in.
        while (processor.slot != nullptr && processor.slot->popFrame (frame))
            writeFrame (out, frame, options.spectrum);
    }

    // Has to be read before fclose(), after which the stream can't be queried.
    const auto writeFailed = std::ferror (out) != 0;

    // Closing flushes the last buffered rows, so a full disk may show up only here. Standard
    // output stays open.
    if (out != stdout && std::fclose (out) != 0)
        return 3;

    return writeFailed ? 3 : 0;
}

} // namespace

int main (int argc, char** argv)
{
    // Must exist before run() creates the processor and outlive it, which this scope ensures.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;

    if (! parseArguments (args, options))
    {
        printUsage();
        return 1;
    }

    return run (options);
}
