#include "platform/net/ChildOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace korvalin
{
namespace
{

using Clock = std::chrono::steady_clock;

/** A pipe standing in for a child's output: the test writes and closes the write end as the child would. */
struct OutputPipe
{
    OutputPipe()
    {
        EXPECT_EQ (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK), 0);
    }

    ~OutputPipe()
    {
        closeWriteEnd();
        ::close (ends[0]);
    }

    void write (const std::string& text) { EXPECT_EQ (::write (ends[1], text.data(), text.size()), static_cast<ssize_t> (text.size())); }

    void closeWriteEnd()
    {
        if (ends[1] >= 0)
            ::close (ends[1]);

        ends[1] = -1;
    }

    int ends[2] { -1, -1 };
};

TEST (ChildOutput, EverythingWrittenUntilTheChildClosesItsEnd)
{
    OutputPipe pipe;
    pipe.write ("127.0.0.1       STREAM bridge\n");
    pipe.write ("127.0.0.1       DGRAM\n");
    pipe.closeWriteEnd();

    std::string output;
    EXPECT_EQ (collectChildOutput (pipe.ends[0], Clock::now() + std::chrono::seconds (5), nullptr, 1024, output), ChildOutput::complete);
    EXPECT_EQ (output, "127.0.0.1       STREAM bridge\n127.0.0.1       DGRAM\n");
}

TEST (ChildOutput, KeepsAtMostTheGivenBytes)
{
    OutputPipe pipe;
    pipe.write (std::string (100, 'a'));
    pipe.closeWriteEnd();

    std::string output;
    EXPECT_EQ (collectChildOutput (pipe.ends[0], Clock::now() + std::chrono::seconds (5), nullptr, 10, output), ChildOutput::complete);
    EXPECT_EQ (output, std::string (10, 'a'));
}

// A child that stays silent ends the collection at the deadline or the stop, whichever comes first; a
// descriptor that cannot be waited on ends it at once. None of them reads on as if the child had finished.
TEST (ChildOutput, ASilentChildEndsAtTheDeadlineOrTheStopAndABadDescriptorAtOnce)
{
    OutputPipe pipe;
    pipe.write ("partial");
    CancelSignal stop;
    std::string output;

    EXPECT_EQ (collectChildOutput (pipe.ends[0], Clock::now() + std::chrono::milliseconds (50), &stop, 1024, output), ChildOutput::timedOut);
    EXPECT_EQ (output, "partial");

    stop.cancel();
    EXPECT_EQ (collectChildOutput (pipe.ends[0], Clock::now() + std::chrono::seconds (60), &stop, 1024, output), ChildOutput::cancelled);

    // A number that names no open descriptor: the wait itself fails.
    const int closed = ::dup (pipe.ends[0]);
    ASSERT_GE (closed, 0);
    ::close (closed);
    const auto started = Clock::now();
    EXPECT_EQ (collectChildOutput (closed, Clock::now() + std::chrono::seconds (60), nullptr, 1024, output), ChildOutput::failed);
    EXPECT_LT (Clock::now() - started, std::chrono::seconds (1));
}

} // namespace
} // namespace korvalin
