/*
 * Checks a buffer that hands values from one writer to one reader. On a single thread, reads give
 * the starting value until something is written, and after that the newest value as often as
 * asked. The last test runs a writer thread against the reading test thread and looks for torn or
 * out-of-order copies.
 */
#include "records/AnalysisFrame.h"
#include "records/TripleBuffer.h"
#include "support/SectionPrinting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvalin
{
namespace
{

TEST (TripleBuffer, ReadBeforeAnyWriteGivesTheStartingFrame)
{
    TripleBuffer<AnalysisFrame> buffer { initAnalysisFrame() };
    const auto frame = buffer.read();

    EXPECT_EQ (frame.bpm, 120.0);
    EXPECT_EQ (frame.bandCount, 6);
    EXPECT_EQ (frame.crest, 1.0f);
    EXPECT_EQ (frame.dynamicsRatio, 1.0f);
    EXPECT_EQ (frame.section, Calm);
}

TEST (TripleBuffer, NewestWriteWinsAndRepeatsUntilReplaced)
{
    TripleBuffer<int> buffer { 0 };
    buffer.write (1);
    buffer.write (2);
    EXPECT_EQ (buffer.read(), 2);
    EXPECT_EQ (buffer.read(), 2);

    buffer.write (3);
    EXPECT_EQ (buffer.read(), 3);
}

// A value whose halves must always agree: a torn copy shows up as a mismatch.
struct Stamped
{
    int64_t sequence = 0;
    int64_t check = 0;
    // Brings the value to 32 * 8 = 256 bytes, so that a copy takes many steps and can be caught
    // halfway.
    int64_t padding[30] {};
};

TEST (TripleBuffer, ConcurrentReaderNeverSeesATornOrOlderValue)
{
    TripleBuffer<Stamped> buffer;
    constexpr int64_t writes = 400000;
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int64_t i = 1; i <= writes; ++i)
        {
            Stamped value;
            value.sequence = i;
            value.check = -i;
            for (auto& p : value.padding)
                p = i;
            buffer.write (value);
        }
        done = true;
    });

    int64_t lastSeen = 0;
    int64_t reads = 0;
    bool torn = false, older = false;

    // The minimum of ten reads keeps the checks running even if the writer finishes before the
    // reader starts.
    while (! done.load() || reads < 10)
    {
        const auto value = buffer.read();
        ++reads;

        // Compares fields at the start and the very end of the value. The all-zero starting value
        // passes too, since -0 is 0.
        if (value.check != -value.sequence || value.padding[29] != value.sequence)
            torn = true;
        // An equal sequence is fine, because a read may repeat the newest value.
        if (value.sequence < lastSeen)
            older = true;

        lastSeen = value.sequence;
    }

    writer.join();
    EXPECT_FALSE (torn);
    EXPECT_FALSE (older);
    EXPECT_EQ (buffer.read().sequence, writes);
}

} // namespace
} // namespace korvalin
