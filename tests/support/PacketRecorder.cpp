/*
 * Hooks a callback into the fake server's stream and appends each packet, timed and decoded, to a
 * list guarded by a mutex. The queries copy packets out under that mutex, so a test can work on
 * the result while recording goes on. The two statistics are static and work on such copies,
 * without locking. The stream is held by reference and has to outlive the recorder, whose
 * destructor still calls it.
 */
#include "PacketRecorder.h"

#include <algorithm>

#include <thread>

namespace korvalin::test
{

PacketRecorder::PacketRecorder (FakeDtlsServer& streamToRecord)
    : stream (streamToRecord)
{
    stream.setPacketCallback ([this] (const juce::MemoryBlock& bytes)
    {
        // Braced initialisers run from left to right, so the clock is read before decoding, and
        // neither that nor waiting for the lock shifts the arrival time.
        TimedPacket timed { Clock::now(), decodeHueStream (bytes), bytes.getSize() };
        const std::lock_guard<std::mutex> guard (lock);
        packets.push_back (std::move (timed));
    });
}

PacketRecorder::~PacketRecorder()
{
    // The callback captures this, so it is taken out before the mutex and the list are destroyed.
    stream.setPacketCallback (nullptr);
}

std::vector<TimedPacket> PacketRecorder::since (Clock::time_point start) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<TimedPacket> result;
    for (const auto& p : packets)
        if (p.arrival >= start)
            result.push_back (p);
    return result;
}

std::vector<TimedPacket> PacketRecorder::newest (size_t count) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The size check keeps the iterator from stepping before the beginning: 3 packets and a count
    // of 5 give all 3.
    const auto first = packets.size() > count ? packets.end() - static_cast<std::ptrdiff_t> (count) : packets.begin();
    return { first, packets.end() };
}

std::vector<TimedPacket> PacketRecorder::collectFor (std::chrono::milliseconds span) const
{
    // The mutex is not held during the sleep; otherwise the callback could not add packets
    // meanwhile.
    const auto start = Clock::now();
    std::this_thread::sleep_for (span);
    return since (start);
}

double PacketRecorder::medianIntervalMs (const std::vector<TimedPacket>& list)
{
    if (list.size() < 2)
        return 0.0;

    std::vector<double> gaps;

    for (size_t i = 1; i < list.size(); ++i)
        gaps.push_back (std::chrono::duration<double, std::milli> (list[i].arrival - list[i - 1].arrival).count());

    // For an even number of gaps this is the upper of the two middle ones, not their mean: 10, 20,
    // 30 and 40 ms give index 2, so 30.
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t> (gaps.size() / 2);
    std::nth_element (gaps.begin(), middle, gaps.end());
    return *middle;
}

double PacketRecorder::meanBrightness (const std::vector<TimedPacket>& list)
{
    double sum = 0.0;
    int count = 0;
    for (const auto& p : list)
        for (const auto& light : p.packet.lights)
        {
            // Lights weigh the same whichever packet they are in: one packet with a single light
            // at 1.0 and another with three at 0.0 average 0.25, not 0.5.
            sum += light.brightness;
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

} // namespace korvalin::test
