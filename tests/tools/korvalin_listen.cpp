// Developer tool: switches the processor's system-audio input on, as the editor's "Sys Audio" button
// does, runs the analysis in real time on a silent track, and prints twice a second what it hears.
//
//   korvalin_listen [--seconds S] [--rate R]
//
// Each line: elapsed seconds, whether the capture delivers, the loudest of the 96 spectrum bands
// (its lower edge in Hz) and the frame level. Exits with 0 when, while the capture ran, it heard a frame that
// was not silent once the analysis had settled; with 1 otherwise.

#include "processor/KorvalinSyncProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    double seconds = 5.0;
    double rate = 48000.0;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const juce::String value (argv[i + 1]);

        if (option == "--seconds")
            seconds = std::clamp (value.getDoubleValue(), 0.5, 3600.0);
        else if (option == "--rate")
            rate = std::clamp (value.getDoubleValue(), 8000.0, 192000.0);
        else
        {
            std::fprintf (stderr, "usage: korvalin_listen [--seconds S] [--rate R]\n");
            return 2;
        }
    }

    korvalin::KorvalinSyncProcessor processor;
    processor.prepareToPlay (rate, 512);
    processor.setSystemAudioEnabled (true);

    if (! processor.systemAudioEnabled.load())
    {
        std::fprintf (stderr, "the capture thread could not be started\n");
        return 1;
    }

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    korvalin::AnalysisFrame frame;
    bool heardSomething = false;
    double samplesDone = 0.0;
    // The analysis calls a frame silent only after a quarter of a second of quiet, so the frames before
    // that say nothing about what the capture delivers.
    const double settledAfterSamples = rate;
    double nextReport = 0.5;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (;;)
    {
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        if (elapsed >= seconds)
            break;

        // Keep pace with the clock, as an audio device would.
        if (samplesDone > elapsed * rate)
        {
            juce::Thread::sleep (2);
            continue;
        }

        block.clear();
        processor.processBlock (block, midi);
        samplesDone += 512.0;

        const bool listening = samplesDone > settledAfterSamples && processor.systemCapture->isRunning();

        while (processor.slot != nullptr && processor.slot->popFrame (frame))
            heardSomething = heardSomething || (listening && ! frame.silent);

        if (elapsed >= nextReport)
        {
            nextReport += 0.5;
            const auto latest = processor.frameBuffer.read();
            const auto* loudest = std::max_element (std::begin (latest.spectrum), std::end (latest.spectrum));
            const auto band = static_cast<int> (loudest - std::begin (latest.spectrum));
            const auto bandHz = 20.0 * std::pow (1000.0, band / 96.0);

            std::printf ("%5.1f s  capture %-7s  loudest band %2d (from %6.0f Hz) %9.2f  level %.3f%s\n",
                         elapsed, processor.systemCapture->isRunning() ? "running" : "waiting", band, bandHz,
                         static_cast<double> (*loudest), static_cast<double> (latest.level), latest.silent ? "  silent" : "");
            std::fflush (stdout);
        }
    }

    processor.setSystemAudioEnabled (false);
    return heardSomething ? 0 : 1;
}
