#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace korvalin
{

/** Records whatever the computer plays, by loopback from the default output device, and hands it to
    the audio thread as mono samples at the processor's rate.

    One capture thread does all device work and writes a lock-free ring; popSamples() reads it on the
    audio thread. start() and stop() are called by one thread at a time.
*/
class SystemAudioCapture
{
public:
    SystemAudioCapture();
    ~SystemAudioCapture();

    /** Restarts capturing, resampled to `sampleRate` (48,000 Hz when it is not above 0).
        False only when the capture thread cannot be created. */
    bool start (double sampleRate);

    /** Ends capturing, joins the capture thread and empties the ring. */
    void stop();

    /** True while a capture session delivers samples. */
    bool isRunning() const noexcept;

    /** Audio thread: fills `count` samples, zeros where nothing was captured. Never blocks. */
    void popSamples (float* destination, int count) noexcept;

    /** Samples captured and not yet taken by popSamples(). */
    int getNumWaiting() const noexcept;

    /** The rate samples are delivered at. */
    double getTargetRate() const noexcept;

    /** Text of the last failure to open the device; empty after a start and once a session delivers. */
    juce::String getLastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SystemAudioCapture)
};

} // namespace korvalin
