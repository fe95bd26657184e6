/*
 * Exercises the one-place hand-over between a thread that posts packets and one that waits for
 * them. A new post replaces the packet still waiting, a take empties the place, and a stop request
 * ends waits and outranks a packet until reset() clears it. Tests that need a blocked taker run it
 * through std::async and release it with a post or a stop.
 */
#include "engine/bridge/PendingPacket.h"
#include "support/SameBytes.h"

#include <gtest/gtest.h>

#include <future>

namespace korvalin
{
namespace
{

// Takes the characters without the terminating zero.
juce::MemoryBlock packetOf (const char* text)
{
    return { text, std::strlen (text) };
}

TEST (PendingPacket, OnlyTheNewestOfSeveralPostsIsTaken)
{
    PendingPacket pending;
    pending.post (packetOf ("first"));
    pending.post (packetOf ("second"));
    pending.post (packetOf ("third"));

    juce::MemoryBlock taken;
    ASSERT_TRUE (pending.waitAndTake (taken));
    EXPECT_PRED_FORMAT2 (test::sameBytes, taken, packetOf ("third"));

    // Nothing is left: the next wait ends only with a new post or a stop.
    auto next = std::async (std::launch::async, [&] { juce::MemoryBlock packet; return pending.waitAndTake (packet); });
    // A timeout shows that the taker is still blocked. This must stay an EXPECT: leaving the test
    // early would run the future's destructor, which waits for a taker that nobody has stopped
    // yet.
    EXPECT_EQ (next.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout);
    pending.requestStop();
    EXPECT_FALSE (next.get());
}

TEST (PendingPacket, StopWakesAWaitingTakerAndWinsOverAPacket)
{
    PendingPacket pending;
    auto waiter = std::async (std::launch::async, [&] { juce::MemoryBlock packet; return pending.waitAndTake (packet); });
    // The request may come before or after the other thread begins to wait. Both orders must end
    // with false, so the test needs no delay.
    pending.requestStop();
    EXPECT_FALSE (waiter.get());

    // The stop request outlasts the wait it ended: even with a packet in place, the next take
    // returns false at once.
    pending.post (packetOf ("late"));
    juce::MemoryBlock taken;
    EXPECT_FALSE (pending.waitAndTake (taken));
    EXPECT_TRUE (pending.isStopRequested());
}

TEST (PendingPacket, ResetClearsStopAndPacket)
{
    PendingPacket pending;
    pending.post (packetOf ("stale"));
    pending.requestStop();
    pending.reset();
    EXPECT_FALSE (pending.isStopRequested());

    // Had the stop request survived reset(), the take below would return false in spite of this
    // packet.
    pending.post (packetOf ("fresh"));
    juce::MemoryBlock taken;
    ASSERT_TRUE (pending.waitAndTake (taken));
    EXPECT_PRED_FORMAT2 (test::sameBytes, taken, packetOf ("fresh"));
}

TEST (PendingPacket, DiscardDropsTheWaitingPacket)
{
    PendingPacket pending;
    pending.post (packetOf ("dropped"));
    pending.discard();

    auto waiter = std::async (std::launch::async, [&] { juce::MemoryBlock packet; return pending.waitAndTake (packet); });
    // If discard() left the packet in place, the taker would finish with it inside these 50 ms.
    EXPECT_EQ (waiter.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout);
    pending.requestStop();
    EXPECT_FALSE (waiter.get());
}

// The overload with a time limit returns a Wake value in place of a bool, because running out of
// time is a third outcome beside packet and stop.
TEST (PendingPacket, ABoundedWaitTellsAPacketAQuietSpellAndAStopApart)
{
    PendingPacket pending;
    juce::MemoryBlock taken;
    EXPECT_EQ (pending.waitAndTake (taken, std::chrono::milliseconds (1)), PendingPacket::Wake::quiet);
    EXPECT_TRUE (taken.isEmpty());

    pending.post (packetOf ("waiting"));
    EXPECT_EQ (pending.waitAndTake (taken, std::chrono::milliseconds (1)), PendingPacket::Wake::packet);
    EXPECT_PRED_FORMAT2 (test::sameBytes, taken, packetOf ("waiting"));

    // A post during the wait ends it with the packet, long before the limit.
    auto waiter = std::async (std::launch::async, [&]
    {
        juce::MemoryBlock packet;
        return pending.waitAndTake (packet, std::chrono::minutes (5)) == PendingPacket::Wake::packet && packet == packetOf ("later");
    });
    pending.post (packetOf ("later"));
    EXPECT_TRUE (waiter.get());

    // Stop outranks a waiting packet in the bounded form too, and the five-minute limit is not
    // waited out.
    pending.post (packetOf ("beaten"));
    pending.requestStop();
    EXPECT_EQ (pending.waitAndTake (taken, std::chrono::minutes (5)), PendingPacket::Wake::stop);
}

} // namespace
} // namespace korvalin
