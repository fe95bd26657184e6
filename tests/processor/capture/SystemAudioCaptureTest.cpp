/*
 * Runs SystemAudioCapture under a guard that leaves it no sound server, so opening a device fails
 * and what is left to check is the target rate, the error text, silent output and thread shutdown.
 * Each test declares the guard before the capture, so the capture is destroyed first, while the
 * guard still holds. Attempts to open run after start() returns, so the tests wait for the error
 * text instead of reading it at once.
 */
#include "processor/capture/SystemAudioCapture.h"
#include "support/PulseServerFixture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin
{
namespace
{

using NoSoundServer = test::ScopedNoSoundServer;

using test::waitFor;

std::vector<float> pop (SystemAudioCapture& capture, int count)
{
    // Prefilled with a value that is not silence, so a sample that popSamples leaves unwritten
    // fails the comparison with zeros.
    std::vector<float> out (static_cast<size_t> (count), -7.0f);
    capture.popSamples (out.data(), count);
    return out;
}

TEST (SystemAudioCapture, TargetRateIs48000UntilStartedAndWhenStartedWithoutARate)
{
    NoSoundServer noServer;
    SystemAudioCapture capture;
    EXPECT_EQ (capture.getTargetRate(), 48000.0);

    struct Case { double requested; double expected; };
    // Zero and negative rates fall back to 48000. No stop() separates the rows, so start() must
    // also accept a new rate while already started.
    const Case cases[] { { 0.0, 48000.0 }, { -44100.0, 48000.0 }, { 44100.0, 44100.0 }, { 96000.0, 96000.0 } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (capture.start (c.requested));
        EXPECT_EQ (capture.getTargetRate(), c.expected) << c.requested;
    }

    capture.stop();
}

TEST (SystemAudioCapture, WithoutASoundServerItKeepsRetryingAndDeliversSilence)
{
    NoSoundServer noServer;
    SystemAudioCapture capture;

    ASSERT_TRUE (capture.start (44100.0));
    ASSERT_TRUE (waitFor ([&capture] { return capture.getLastError().isNotEmpty(); }, 5000));
    EXPECT_EQ (capture.getLastError(), "no audio device enumerator");
    EXPECT_FALSE (capture.isRunning());
    EXPECT_EQ (pop (capture, 512), std::vector<float> (512, 0.0f));

    // Restarting clears the text until the next attempt fails again.
    ASSERT_TRUE (capture.start (48000.0));
    ASSERT_TRUE (waitFor ([&capture] { return capture.getLastError().isNotEmpty(); }, 5000));
    EXPECT_FALSE (capture.isRunning());

    capture.stop();
    EXPECT_FALSE (capture.isRunning());
    EXPECT_EQ (pop (capture, 512), std::vector<float> (512, 0.0f));
}

TEST (SystemAudioCapture, StopWithoutStartAndRepeatedStopsAreHarmless)
{
    NoSoundServer noServer;
    SystemAudioCapture capture;
    capture.stop();
    capture.stop();
    EXPECT_FALSE (capture.isRunning());
    EXPECT_EQ (pop (capture, 16), std::vector<float> (16, 0.0f));
    EXPECT_TRUE (capture.getLastError().isEmpty());
}

TEST (SystemAudioCapture, DestroyingARunningCaptureJoinsItsThread)
{
    NoSoundServer noServer;

    for (int i = 0; i < 5; ++i)
    {
        // Without a stop() call, leaving the scope makes the destructor end the capture by itself.
        SystemAudioCapture capture;
        ASSERT_TRUE (capture.start (48000.0));
    }
}

} // namespace
} // namespace korvalin
