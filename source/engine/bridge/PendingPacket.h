#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace korvalin
{

/** The hand-off between the thread that posts packets and the worker that sends them: at most one
    packet waits, and a newer one replaces it. A stop request wakes the worker as well. */
class PendingPacket
{
public:
    /** Stores a copy of the packet in place of any packet not yet taken, then wakes the worker. */
    void post (const juce::MemoryBlock& packet);

    /** Sets the stop request under the lock, so a worker between its test and its wait cannot miss it. */
    void requestStop();

    /** Clears the stop request and any waiting packet, before a new worker starts. */
    void reset();

    /** Drops a waiting packet. */
    void discard();

    bool isStopRequested() const;

    /** Waits for a packet or a stop request. True with the packet copied into `destination`;
        false when stopping. */
    bool waitAndTake (juce::MemoryBlock& destination);

    /** How a bounded wait ended. */
    enum class Wake
    {
        packet,  // a packet was taken
        quiet,   // the time passed without a packet
        stop     // a stop was requested
    };

    /** Like waitAndTake(), but gives up after `maxWait` without a packet. */
    Wake waitAndTake (juce::MemoryBlock& destination, std::chrono::milliseconds maxWait);

private:
    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    juce::MemoryBlock pendingPacket;
    bool pending = false;
    bool stopRequested = false;
};

} // namespace korvalin
