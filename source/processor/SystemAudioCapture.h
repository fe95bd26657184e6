#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Records whatever the computer plays and hands it to the audio thread. */
class SystemAudioCapture
{
public:
    SystemAudioCapture() = default;
    ~SystemAudioCapture() { stop(); }

    /** Starts capturing, resampled to `targetRate`; false when the capture thread cannot run. */
    bool start (double targetRate);
    void stop();
    bool isRunning() const noexcept { return false; }

    /** Audio thread: fills `count` samples, zeros where nothing was captured. */
    void popSamples (float* destination, int count) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE (SystemAudioCapture)
};

} // namespace korvalin
