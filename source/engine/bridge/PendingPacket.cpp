/*
 * Passes the newest packet from a posting thread to a waiting worker through one buffer and two
 * flags, all guarded by one mutex. Posting or stopping sets a flag and signals the condition; the
 * worker sleeps until either flag is set.
 */
#include "engine/bridge/PendingPacket.h"

namespace korvalin
{

void PendingPacket::post (const juce::MemoryBlock& packet)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pendingPacket = packet;
        pending = true;
    }

    // Signalled after the lock is released, so the woken worker need not wait for it.
    wakeUp.notify_one();
}

void PendingPacket::requestStop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopRequested = true;
    }

    wakeUp.notify_one();
}

void PendingPacket::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    pending = false;
    stopRequested = false;
}

void PendingPacket::discard()
{
    const std::lock_guard<std::mutex> lock (mutex);
    pending = false;
}

bool PendingPacket::isStopRequested() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return stopRequested;
}

bool PendingPacket::waitAndTake (juce::MemoryBlock& destination)
{
    std::unique_lock<std::mutex> lock (mutex);
    // The test catches a post made before the wait began, as well as spurious wake-ups.
    wakeUp.wait (lock, [this] { return pending || stopRequested; });

    // A stop wins over a packet that is still waiting.
    if (stopRequested)
        return false;

    // Same-sized packets reuse the destination's storage, so steady streaming does not allocate.
    destination = pendingPacket;
    pending = false;
    return true;
}

PendingPacket::Wake PendingPacket::waitAndTake (juce::MemoryBlock& destination, std::chrono::milliseconds maxWait)
{
    std::unique_lock<std::mutex> lock (mutex);

    if (! wakeUp.wait_for (lock, maxWait, [this] { return pending || stopRequested; }))
        return Wake::quiet;

    if (stopRequested)
        return Wake::stop;

    destination = pendingPacket;
    pending = false;
    return Wake::packet;
}

} // namespace korvalin
