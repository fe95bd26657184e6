/*
 * Checks that a CaptureRing hands samples over in order, pads short reads with zeros and drops
 * what does not fit, first on one thread and then with a reader and a writer running together. The
 * test samples count upwards by one from a non-zero start, so each value shows its own place in
 * the stream and cannot be mistaken for padding. writeCaptureRing returns how many samples it
 * stored, and the writer thread relies on that to offer the rest again.
 */
#include "processor/capture/CaptureRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace korvalin
{
namespace
{

// Floats hold whole numbers exactly up to 2^24, so steps of one stay exact even from the start
// value of 1.0e6.
std::vector<float> sequence (int count, float first = 1.0f)
{
    std::vector<float> values (static_cast<size_t> (count));
    std::iota (values.begin(), values.end(), first);
    return values;
}

// The -7 prefill exposes any element that popSamples leaves unwritten, which a prefill of zero
// would hide.
std::vector<float> pop (CaptureRing& ring, int count)
{
    std::vector<float> out (static_cast<size_t> (count), -7.0f);
    ring.popSamples (out.data(), count);
    return out;
}

// A ring filled with this many samples is full: the next write stores nothing.
constexpr int mostWaiting = CaptureRing::capacity - 1;

TEST (CaptureRing, EmptyRingGivesZeros)
{
    CaptureRing ring;
    EXPECT_EQ (ring.getNumWaiting(), 0);
    EXPECT_EQ (pop (ring, 256), std::vector<float> (256, 0.0f));
}

TEST (CaptureRing, ShortfallIsFilledWithZeros)
{
    CaptureRing ring;
    // The temporary vector lives until the end of the full expression, so its pointer is valid
    // during the write.
    ASSERT_EQ (ring.writeCaptureRing (sequence (10).data(), 10), 10);

    auto expected = sequence (10);
    expected.resize (16, 0.0f);
    EXPECT_EQ (pop (ring, 16), expected);
    EXPECT_EQ (ring.getNumWaiting(), 0);
}

TEST (CaptureRing, FullAt65535AndAFurtherPacketIsDroppedWhole)
{
    CaptureRing ring;
    const auto values = sequence (mostWaiting);

    EXPECT_EQ (ring.writeCaptureRing (values.data(), mostWaiting), mostWaiting);
    EXPECT_EQ (ring.getNumWaiting(), mostWaiting);

    const auto extra = sequence (100, 1.0e6f);
    EXPECT_EQ (ring.writeCaptureRing (extra.data(), 100), 0);

    // The oldest waiting samples come first, and nothing of the dropped packet follows them.
    EXPECT_EQ (pop (ring, mostWaiting), values);
    EXPECT_EQ (pop (ring, 100), std::vector<float> (100, 0.0f));
}

TEST (CaptureRing, PacketThatDoesNotFitKeepsItsHeadAndDropsTheRest)
{
    CaptureRing ring;
    // Leaves room for 30 samples, so the next packet of 100 can only be stored in part.
    const auto first = sequence (mostWaiting - 30);
    ASSERT_EQ (ring.writeCaptureRing (first.data(), static_cast<int> (first.size())), mostWaiting - 30);

    const auto second = sequence (100, 1.0e6f);
    EXPECT_EQ (ring.writeCaptureRing (second.data(), 100), 30);
    EXPECT_EQ (ring.getNumWaiting(), mostWaiting);

    const auto out = pop (ring, mostWaiting);
    // The border between the packets lies after index mostWaiting - 31; the last stored value is
    // the 30th of the second packet, 1.0e6 + 29.
    EXPECT_EQ (out[static_cast<size_t> (mostWaiting - 31)], first.back());
    EXPECT_EQ (out[static_cast<size_t> (mostWaiting - 30)], 1.0e6f);
    EXPECT_EQ (out.back(), 1.0e6f + 29.0f);
}

TEST (CaptureRing, KeepsOrderAcrossTheWrap)
{
    CaptureRing ring;
    float next = 1.0f;
    float expected = 1.0f;

    // 40 rounds of 5,000 samples pass the end of the ring three times.
    for (int round = 0; round < 40; ++round)
    {
        const auto chunk = sequence (5000, next);
        next += 5000.0f;
        ASSERT_EQ (ring.writeCaptureRing (chunk.data(), 5000), 5000);

        // Emptying the ring each round leaves room for the next chunk, so a short write would be
        // an error here.
        const auto out = pop (ring, 5000);

        for (auto value : out)
            ASSERT_EQ (value, expected++);
    }
}

TEST (CaptureRing, ResetEmptiesTheRing)
{
    CaptureRing ring;
    const auto values = sequence (100);
    ring.writeCaptureRing (values.data(), 100);
    // Reading a few samples first makes reset start from a partly read ring.
    pop (ring, 10);

    ring.reset();
    EXPECT_EQ (ring.getNumWaiting(), 0);
    EXPECT_EQ (pop (ring, 100), std::vector<float> (100, 0.0f));

    ring.writeCaptureRing (values.data(), 100);
    EXPECT_EQ (pop (ring, 100), values);
}

// One writer and one reader on their own threads: every sample arrives once, in order.
TEST (CaptureRing, WriterAndReaderThreadsHandOverEverySampleInOrder)
{
    CaptureRing ring;
    constexpr int total = 400000;
    std::atomic<bool> done { false };

    std::thread writer ([&ring, &done]
    {
        float next = 1.0f;
        int written = 0;

        while (written < total)
        {
            const int chunk = std::min (441, total - written);
            const auto values = sequence (chunk, next);
            const int stored = ring.writeCaptureRing (values.data(), chunk);
            written += stored;
            // Advances only by what was stored, so a dropped tail is generated again: if 30 of 441
            // fit, the next chunk starts 30 values later.
            next += static_cast<float> (stored);

            if (stored < chunk)
                std::this_thread::yield();
        }

        done.store (true);
    });

    float expected = 1.0f;
    std::vector<float> block (512);

    while (expected <= static_cast<float> (total))
    {
        // Read before the pop: once it is true, all samples were written earlier, so an empty ring
        // after the pop means nothing more can come. That exit keeps a lost sample from looping
        // forever.
        const bool writerFinished = done.load();
        ring.popSamples (block.data(), 512);

        for (auto value : block)
        {
            if (value == 0.0f)
                break;  // the ring ran dry: the rest of the block is zeros

            ASSERT_EQ (value, expected);
            expected += 1.0f;
        }

        if (writerFinished && ring.getNumWaiting() == 0)
            break;
    }

    writer.join();
    // One past the total means the last sample arrived too.
    EXPECT_EQ (expected, static_cast<float> (total) + 1.0f);
}

// Resets from the control thread while the audio thread keeps reading: a read never returns
// samples out of order and the ring stays consistent afterwards.
TEST (CaptureRing, ResetWhileReadingLeavesAConsistentRing)
{
    CaptureRing ring;
    std::atomic<bool> finished { false };
    std::atomic<int> disorder { 0 };

    std::thread reader ([&]
    {
        std::vector<float> block (300);

        while (! finished.load())
        {
            ring.popSamples (block.data(), 300);

            // A value passes if it is zero or one above its neighbour, so 1, 2, 3, 0, 0 is in
            // order, while 5 after 0 or 1 after 6 counts as disorder.
            for (size_t i = 1; i < block.size(); ++i)
                if (block[i] != 0.0f && block[i] != block[i - 1] + 1.0f)
                    disorder.fetch_add (1);
        }
    });

    for (int round = 0; round < 2000; ++round)
    {
        // Lengths vary from 1000 to 1699, so the reader's blocks of 300 meet the resets at
        // changing places.
        const auto values = sequence (1000 + round % 700);
        ring.writeCaptureRing (values.data(), static_cast<int> (values.size()));
        ring.reset();
    }

    finished.store (true);
    // The reader must have ended before the checks below, which expect no other thread to take
    // samples.
    reader.join();

    EXPECT_EQ (disorder.load(), 0);
    EXPECT_EQ (ring.getNumWaiting(), 0);

    const auto values = sequence (64);
    ring.writeCaptureRing (values.data(), 64);
    EXPECT_EQ (pop (ring, 64), values);
}

} // namespace
} // namespace korvalin
