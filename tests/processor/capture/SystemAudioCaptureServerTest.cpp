#include "processor/capture/SystemAudioCapture.h"
#include "support/PulseServerFixture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvalin
{
namespace
{

using test::NullSink;

constexpr double targetRate = 44100.0;
constexpr double firstTone = 1000.0;
constexpr double secondTone = 3000.0;

/** Power of one frequency in a block of samples (Goertzel), relative to a full-scale sine. */
double toneLevel (const std::vector<float>& samples, double frequency)
{
    const double coefficient = 2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / targetRate);
    double previous = 0.0, beforePrevious = 0.0;

    for (auto sample : samples)
    {
        const double current = static_cast<double> (sample) + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }

    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    const double n = static_cast<double> (samples.size());
    return power / (n * n / 4.0);
}

/** Plays the part of the audio thread: pulls a block about every 10 ms, and everything else that is
    waiting too, so that a busy machine makes it late but never leaves it behind; keeps the last 8,192
    samples. */
class Listener
{
public:
    explicit Listener (SystemAudioCapture& c) : capture (c) {}

    /** Pulls for up to `timeoutMs` until `frequency` is clearly present in the window, and, when
        `otherFrequency` is given, at least a hundred times stronger than it; the time taken, or -1. */
    int waitForTone (double frequency, int timeoutMs, double otherFrequency = 0.0)
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (timeoutMs))
        {
            pull();
            const auto level = toneLevel (window, frequency);

            if (level > 0.01 && (otherFrequency <= 0.0 || level > 100.0 * toneLevel (window, otherFrequency)))
                return static_cast<int> (juce::Time::getMillisecondCounter() - start);
        }

        return -1;
    }

    /** Pulls for `milliseconds` and returns the largest magnitude seen. */
    float loudestDuring (int milliseconds)
    {
        const auto start = juce::Time::getMillisecondCounter();
        loudest = 0.0f;

        while (juce::Time::getMillisecondCounter() - start < static_cast<juce::uint32> (milliseconds))
            pull();

        return loudest;
    }

    /** Takes everything waiting in the ring until it is empty, and returns the largest magnitude seen. */
    float drain()
    {
        loudest = 0.0f;

        while (capture.getNumWaiting() > 0)
            pullBlock();

        return loudest;
    }

private:
    void pull()
    {
        juce::Thread::sleep (10);
        pullBlock();

        while (capture.getNumWaiting() >= blockSize)
            pullBlock();
    }

    void pullBlock()
    {
        capture.popSamples (block.data(), blockSize);
        window.erase (window.begin(), window.begin() + blockSize);
        window.insert (window.end(), block.begin(), block.end());

        for (auto sample : block)
            loudest = std::max (loudest, std::abs (sample));
    }

    static constexpr int blockSize = 512;
    SystemAudioCapture& capture;
    std::vector<float> block = std::vector<float> (blockSize);
    std::vector<float> window = std::vector<float> (8192, 0.0f);
    float loudest = 0.0f;
};

using test::waitFor;

using SystemAudioCaptureWithServer = test::PulseServerFixture;

// The first device mixes at 48,000 Hz in 16-bit integers and is resampled; the second mixes at the
// target rate in floats and passes through.
TEST_F (SystemAudioCaptureWithServer, FollowsTheDefaultDeviceAndSurvivesTheServerGoing)
{
    ASSERT_TRUE (server.start ({ NullSink { "first", "s16le", 48000, 2 }, NullSink { "second", "float32le", 44100, 2 } }));
    const auto toneOnFirst = server.playTone ("first", firstTone, 0.5f);
    const auto toneOnSecond = server.playTone ("second", secondTone, 0.5f, 44100);
    ASSERT_NE (toneOnFirst, nullptr);
    ASSERT_NE (toneOnSecond, nullptr);

    SystemAudioCapture capture;
    ASSERT_TRUE (capture.start (targetRate));
    ASSERT_TRUE (waitFor ([&capture] { return capture.isRunning(); }, 3000)) << capture.getLastError();
    EXPECT_TRUE (capture.getLastError().isEmpty());

    // The sink needs a moment before the player's first samples reach its monitor.
    Listener listener (capture);
    EXPECT_GE (listener.waitForTone (firstTone, 5000, secondTone), 0) << "the default device's tone never arrived";

    // A new default device is picked up by the next device check, about every half second. The server
    // moves the first player along to the new default, so the second tone is what shows the switch.
    // The bound leaves room for a busy machine, on which the checks' short sleeps run long; a capture
    // that never checks again would miss it by far.
    ASSERT_TRUE (server.setDefaultSink ("second"));
    const int followedAfter = listener.waitForTone (secondTone, 5000);
    ASSERT_GE (followedAfter, 0) << "the capture did not follow the new default device";
    EXPECT_LE (followedAfter, 3000);
    RecordProperty ("followedDefaultDeviceAfterMs", followedAfter);

    // With the server gone the capture stops delivering and keeps trying to reopen.
    server.stop();
    ASSERT_TRUE (waitFor ([&capture] { return ! capture.isRunning(); }, 2000));
    ASSERT_TRUE (waitFor ([&capture] { return capture.getLastError().isNotEmpty(); }, 2000));
    EXPECT_EQ (capture.getLastError(), "no audio device enumerator");
    listener.drain();  // what was captured before the server went
    EXPECT_EQ (listener.loudestDuring (1200), 0.0f);
    EXPECT_FALSE (capture.isRunning());

    // Once a server is back, the next attempt opens the default device again.
    ASSERT_TRUE (server.start ({ NullSink { "first", "s16le", 48000, 2 } }));
    const auto toneAgain = server.playTone ("first", firstTone, 0.5f);
    ASSERT_TRUE (waitFor ([&capture] { return capture.isRunning(); }, 3000)) << capture.getLastError();
    EXPECT_GE (listener.waitForTone (firstTone, 5000), 0);

    capture.stop();
    EXPECT_FALSE (capture.isRunning());
}

TEST_F (SystemAudioCaptureWithServer, ResampledToneKeepsItsPitchAndLevel)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers", "float32le", 48000, 2 } }));
    const auto tone = server.playTone ("speakers", firstTone, 0.5f);
    ASSERT_NE (tone, nullptr);

    SystemAudioCapture capture;
    ASSERT_TRUE (capture.start (targetRate));
    Listener listener (capture);
    ASSERT_GE (listener.waitForTone (firstTone, 5000, secondTone), 0);

    // A 0.5 sine read through 16-bit file samples and resampled to 44,100 Hz keeps its peak.
    EXPECT_NEAR (listener.loudestDuring (300), 0.5f, 0.02f);
}

// The server hands the monitor over as floats whatever the device's own sample format, 24-bit ones included.
class SystemAudioCaptureOfDeviceFormat : public test::PulseServerFixture,
                                          public ::testing::WithParamInterface<NullSink> {};

TEST_P (SystemAudioCaptureOfDeviceFormat, YieldsTheTone)
{
    ASSERT_TRUE (server.start ({ GetParam() }));
    const auto tone = server.playTone (GetParam().name, firstTone, 0.5f, GetParam().rate);
    ASSERT_NE (tone, nullptr);

    SystemAudioCapture capture;
    ASSERT_TRUE (capture.start (targetRate));
    ASSERT_TRUE (waitFor ([&capture] { return capture.isRunning(); }, 3000)) << capture.getLastError();

    Listener listener (capture);
    ASSERT_GE (listener.waitForTone (firstTone, 5000, secondTone), 0) << GetParam().format;
    EXPECT_NEAR (listener.loudestDuring (300), 0.5f, 0.02f) << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P (Formats, SystemAudioCaptureOfDeviceFormat, ::testing::Values (
    NullSink { "packed24", "s24le", 48000, 2 },
    NullSink { "padded24", "s24-32le", 44100, 2 },
    NullSink { "big24", "s24be", 48000, 1 },
    NullSink { "int32", "s32le", 48000, 2 }),
    [] (const auto& sinkInfo) { return sinkInfo.param.name.toStdString(); });

TEST_F (SystemAudioCaptureWithServer, StopAndRestartEmptyTheRingAndReopen)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers" } }));
    const auto tone = server.playTone ("speakers", firstTone, 0.5f);

    SystemAudioCapture capture;

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (capture.start (round == 0 ? 0.0 : targetRate));
        ASSERT_TRUE (waitFor ([&capture] { return capture.isRunning(); }, 3000)) << capture.getLastError();
        capture.stop();
        EXPECT_FALSE (capture.isRunning());

        std::vector<float> out (4096, -1.0f);
        capture.popSamples (out.data(), 4096);
        EXPECT_EQ (out, std::vector<float> (4096, 0.0f));
    }
}

} // namespace
} // namespace korvalin
