#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Where the bus's stream stands, as the editor's status line tells it. */
enum class StreamState
{
    idle,        // not streaming
    connecting,  // streaming without a DTLS session
    connected    // streaming with a session
};

/** The status line: the stream state (with the bus's own status text while connecting), then the number of
    processor instances in the process. */
juce::String makeStatusLine (StreamState state, const juce::String& busStatus, int instanceCount);

/** The status line while "Sys Audio" is on but no audio device calls the processor, so nothing is analysed:
    says where the standalone program picks its device. */
juce::String makeNoAudioDeviceLine();

} // namespace korvalin
