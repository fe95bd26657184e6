/*
 * Runs a command with its output on a pipe, collects that output up to a deadline, then reaps the
 * child or kills it. Reading and reaping share one deadline, so the time-out covers both together.
 * Once the command is spawned, every path goes through collectExit, which also takes care that a
 * late child is not left running.
 */
#include "CommandRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvalin::test
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // Rounds down and stops at 0, so less than a millisecond left counts as expired.
    int millisecondsUntil (Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return static_cast<int> (std::max<long long> (0, left));
    }

    /** Reads what the pipe holds into `output`; false once it reached its end or failed. */
    bool readAvailable (int fd, std::string& output)
    {
        char buffer[4096];
        const auto count = ::read (fd, buffer, sizeof (buffer));

        if (count > 0)
        {
            output.append (buffer, static_cast<size_t> (count));
            return true;
        }

        // An interrupted read counts as success with nothing added, so the caller polls again.
        return count < 0 && errno == EINTR;
    }

    /** True once the child has exited; it is left for collectExit to reap. */
    bool hasExited (pid_t pid)
    {
        siginfo_t info {};
        // WNOWAIT leaves the exit status for waitpid. With WNOHANG, waitid also returns 0 while
        // the child still runs, so the zeroed si_pid tells the two cases apart.
        return ::waitid (P_PID, static_cast<id_t> (pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    }

    /** The child's exit status, waiting for it until the deadline and killing it after. */
    CommandResult collectExit (pid_t pid, Clock::time_point deadline)
    {
        CommandResult result;
        int status = 0;

        for (;;)
        {
            const auto waited = ::waitpid (pid, &status, WNOHANG);

            if (waited == pid)
                break;

            if (waited < 0 && errno != EINTR)
                return result;

            // Checked after waitpid, so a child that has already exited keeps its real status even
            // when the deadline has passed.
            if (millisecondsUntil (deadline) == 0)
            {
                ::kill (pid, SIGKILL);
                // SIGKILL can't be caught, so this wait may block; it reaps the child so that no
                // zombie stays.
                while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
                return result;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        // A child ended by a signal has no exit code: finished is false and exitCode is -1.
        result.finished = WIFEXITED (status);
        result.exitCode = result.finished ? WEXITSTATUS (status) : -1;
        return result;
    }
}

CommandResult runCommandToEnd (const juce::StringArray& arguments, int timeoutMs, bool includeErrorOutput)
{
    // Owns the characters that argv points into, so it must stay unchanged until the spawn. Empty
    // arguments are dropped: "ls", "", "-l" runs as "ls", "-l".
    std::vector<std::string> texts;

    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            texts.push_back (argument.toStdString());

    if (texts.empty())
        return {};

    if (const auto installed = isProgramInstalled (getProgramOfCommand (arguments)); ! installed)
    {
        ADD_FAILURE() << installed.message();
        return {};
    }

    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    int pipeEnds[2] = {};

    // Close-on-exec keeps the original pipe ends out of the command; the copies made by dup2 don't
    // inherit the flag and stay open.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // A command that reads its input meets the end at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);

    if (includeErrorOutput)
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The test process may ignore broken pipes or block signals; the command starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults, noneBlocked;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    sigemptyset (&noneBlocked);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setsigmask (&attributes, &noneBlocked);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);

    // The parent's write end is closed as well, or the pipe would never reach its end while this
    // process reads.
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (spawned != 0)
    {
        ::close (pipeEnds[0]);
        return {};
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    std::string output;

    // Until the pipe ends, or until the command itself has exited: a process it left behind may keep
    // the pipe open long after.
    for (;;)
    {
        // With 120 ms left this waits 50, with 30 left it waits 30. The short slices let the loop
        // notice an exit even when the pipe stays silent and open.
        const int slice = std::min (millisecondsUntil (deadline), 50);

        if (slice == 0)
            break;

        pollfd ready { pipeEnds[0], POLLIN, 0 };
        const int count = ::poll (&ready, 1, slice);

        if (count > 0)
        {
            if (! readAvailable (pipeEnds[0], output))
                break;

            // Pending output is read before the exit check is reached.
            continue;
        }

        if (count < 0 && errno != EINTR)
            break;

        if (hasExited (pid))
        {
            // What it wrote before it exited is in the pipe already.
            for (pollfd left { pipeEnds[0], POLLIN, 0 }; ::poll (&left, 1, 0) > 0 && readAvailable (pipeEnds[0], output);) {}
            break;
        }
    }

    ::close (pipeEnds[0]);

    // The pipe may end while the command still runs, so this can wait for the rest of the
    // time-out. Output read before a kill is still returned.
    auto result = collectExit (pid, deadline);
    result.output = juce::String::fromUTF8 (output.data(), static_cast<int> (output.size()));
    return result;
}

juce::String runCommand (const juce::StringArray& arguments)
{
    const auto result = runCommandToEnd (arguments);
    // A failed command and a successful one that printed nothing both give an empty string; use
    // runCommandToEnd to tell them apart.
    return result.succeeded() ? result.output : juce::String();
}

} // namespace korvalin::test
