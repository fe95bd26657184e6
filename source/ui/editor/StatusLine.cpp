/*
 * Builds the status texts, with the last part set off by a bar with three spaces on each side;
 * fitStatusLine looks for exactly that separator when it must break the line.
 */
#include "ui/editor/StatusLine.h"

namespace korvalin
{

juce::String makeStatusLine (StreamState state, const juce::String& busStatus, int instanceCount)
{
    juce::String line;

    switch (state)
    {
        case StreamState::connected:  line = "STREAMING | bridge connected"; break;
        case StreamState::connecting: line = "connecting... " + busStatus; break;
        case StreamState::idle:       line = "idle"; break;
    }

    return line + "   |   " + juce::String (instanceCount) + " instance(s)";
}

juce::String makeNoAudioDeviceLine()
{
    return "no audio device   |   Options > Audio/MIDI Settings";
}

} // namespace korvalin
