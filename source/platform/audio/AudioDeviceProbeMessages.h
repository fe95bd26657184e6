#pragma once

namespace korvalin
{

/** Keeps the sound libraries' own diagnostics off the terminal: the framework probes every audio and MIDI
    device at start-up, and the sound library (and the JACK client library its JACK device loads) print a
    line for each one that is not there. The framework's own errors are untouched. Process-wide, so only
    the standalone program calls it, before the framework's first probe. */
void silenceAudioDeviceProbeMessages() noexcept;

} // namespace korvalin
