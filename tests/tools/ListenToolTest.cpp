/*
 * Runs the listen tool as a separate process and judges it by its exit code and printed report.
 * The cases are no sound server, a silent sink and a sink playing a tone.
 */
#include "support/CommandRunner.h"
#include "support/PulseServerFixture.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

using test::NullSink;

/** korvalin_listen run to its end: its exit code tells whether it heard the computer play. */
test::CommandResult listen (double seconds)
{
    return test::runCommandToEnd ({ KORVALIN_LISTEN_TOOL, "--seconds", juce::String (seconds) }, 30000, true);
}

TEST (ListenTool, FailsWhenTheCaptureNeverRan)
{
    test::ScopedNoSoundServer noServer;

    // Two seconds outlast the first second, whose frames the tool ignores while the analysis
    // settles.
    const auto result = listen (2.0);
    ASSERT_TRUE (result.finished) << result.output;
    EXPECT_EQ (result.exitCode, 1) << result.output;
    // Exit code 1 has several causes; this text shows that the tool got as far as reporting a
    // capture that delivers nothing.
    EXPECT_TRUE (result.output.contains ("capture waiting")) << result.output;
}

using ListenToolWithServer = test::PulseServerFixture;

TEST_F (ListenToolWithServer, FailsOnSilenceAndSucceedsOnceTheComputerPlays)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers" } }));

    const auto silence = listen (2.0);
    ASSERT_TRUE (silence.finished) << silence.output;
    // Proves that the exit code below comes from silence and not from a missing capture.
    EXPECT_TRUE (silence.output.contains ("capture running")) << silence.output;
    EXPECT_EQ (silence.exitCode, 1) << "nothing plays, so nothing should be heard:\n" << silence.output;

    const auto tone = server.playTone ("speakers", 440.0, 0.5f);
    ASSERT_NE (tone, nullptr);
    const auto heard = listen (3.0);
    ASSERT_TRUE (heard.finished) << heard.output;
    EXPECT_EQ (heard.exitCode, 0) << heard.output;
}

} // namespace
} // namespace korvalin
