#pragma once

#include <juce_events/juce_events.h>

namespace korvalin
{

/** Passes the framework the display events that wait unseen in the display library's queue. The framework
    reads the display connection whenever the connection has data; but every request that waits for an
    answer (a window property read, a pointer query) also moves the events that arrived before the answer
    from the connection into the library's queue, and nothing then tells the framework of them. On a busy
    machine such requests can take each event in turn, and a click waits there until the next input. A
    short timer hands over whatever waits. The process's editors share one; message thread only. */
class DisplayEventDrain : private juce::Timer
{
public:
    DisplayEventDrain();
    ~DisplayEventDrain() override;

    DisplayEventDrain (const DisplayEventDrain&) = delete;
    DisplayEventDrain& operator= (const DisplayEventDrain&) = delete;

private:
    void timerCallback() override;
};

} // namespace korvalin
