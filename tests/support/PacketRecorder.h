#pragma once

#include "FakeDtlsServer.h"
#include "HueStreamDecoder.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace korvalin::test
{

/** One stream packet as the fake bridge received it. */
struct TimedPacket
{
    std::chrono::steady_clock::time_point arrival;
    DecodedHueStream packet;
    size_t byteSize = 0;
};

/** Records, decoded and timed, every packet a fake bridge's streaming side receives while it exists. */
class PacketRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    explicit PacketRecorder (FakeDtlsServer& streamToRecord);
    ~PacketRecorder();

    std::vector<TimedPacket> since (Clock::time_point start) const;

    /** The last `count` packets received (fewer when fewer arrived), oldest first. */
    std::vector<TimedPacket> newest (size_t count) const;

    /** Waits for `span` and returns what arrived meanwhile. */
    std::vector<TimedPacket> collectFor (std::chrono::milliseconds span) const;

    /** The middle one of the gaps between consecutive arrivals, in milliseconds (0 for fewer than two
        packets): the sender's pace, which a few late or dropped packets on a busy machine do not move. */
    static double medianIntervalMs (const std::vector<TimedPacket>& packets);

    /** The mean brightness over every light of every packet (0 for none). */
    static double meanBrightness (const std::vector<TimedPacket>& packets);

private:
    FakeDtlsServer& stream;
    mutable std::mutex lock;
    std::vector<TimedPacket> packets;

    JUCE_DECLARE_NON_COPYABLE (PacketRecorder)
};

} // namespace korvalin::test
