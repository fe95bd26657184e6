#include "platform/net/HostLookup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvalin
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // Far more than any host's address list.
    constexpr size_t maxOutputBytes = 64 * 1024;

    // Where Debian and the other distributions put the C library's lookup tool.
    constexpr const char* lookupTools[] = { "/usr/bin/getent", "/bin/getent" };

    int remainingMs (Clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }

    bool isNumericAddress (const std::string& text)
    {
        unsigned char address[16];
        return ::inet_pton (AF_INET, text.c_str(), address) == 1 || ::inet_pton (AF_INET6, text.c_str(), address) == 1;
    }

    // "getent ahosts" prints one line per address and socket type: the address, then the type and names.
    std::vector<std::string> addressesIn (const std::string& output)
    {
        std::vector<std::string> found;
        std::istringstream lines (output);
        std::string line;

        while (std::getline (lines, line))
        {
            std::istringstream words (line);
            std::string address;

            if (words >> address && isNumericAddress (address) && std::find (found.begin(), found.end(), address) == found.end())
                found.push_back (address);
        }

        return found;
    }

    // Starts the lookup with its output into a pipe; the child's pid, or -1.
    pid_t startLookup (const std::string& host, int& outputDescriptor)
    {
        int pipeEnds[2];

        if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
            return -1;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The host program's own descriptors stay out of the child.
        posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

        // A "--" ends the options, so a host text starting with '-' is still a key.
        std::string tool, database ("ahosts"), endOfOptions ("--"), key (host);
        pid_t child = -1;

        for (const auto* path : lookupTools)
        {
            tool = path;
            char* arguments[] = { tool.data(), database.data(), endOfOptions.data(), key.data(), nullptr };

            if (::posix_spawn (&child, path, &actions, nullptr, arguments, environ) == 0)
                break;

            child = -1;
        }

        posix_spawn_file_actions_destroy (&actions);
        ::close (pipeEnds[1]);

        if (child < 0)
            ::close (pipeEnds[0]);
        else
            outputDescriptor = pipeEnds[0];

        return child;
    }

    // Collects the child's output until it closes it; false when the deadline or the stop came first.
    HostLookup readOutput (int descriptor, Clock::time_point deadline, const CancelSignal* stop, std::string& output)
    {
        for (;;)
        {
            const auto wait = waitForDescriptor (descriptor, false, remainingMs (deadline), stop);

            if (wait == DescriptorWait::cancelled)
                return HostLookup::cancelled;

            if (wait == DescriptorWait::timedOut)
                return HostLookup::timedOut;

            char buffer[4096];
            const auto count = ::read (descriptor, buffer, sizeof (buffer));

            if (count < 0 && errno == EINTR)
                continue;

            if (count <= 0 || wait == DescriptorWait::failed)
                return HostLookup::found;

            if (output.size() < maxOutputBytes)
                output.append (buffer, static_cast<size_t> (count));
        }
    }
}

HostLookup lookUpHost (const std::string& host, int timeoutMs, const CancelSignal* stop, std::vector<std::string>& addresses)
{
    addresses.clear();

    if (host.empty() || host.find ('\0') != std::string::npos)
        return HostLookup::notFound;

    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (0, timeoutMs));
    int output = -1;
    const pid_t child = startLookup (host, output);

    if (child < 0)
        return HostLookup::notFound;

    std::string text;
    const auto outcome = readOutput (output, deadline, stop, text);
    ::close (output);

    if (outcome != HostLookup::found)
        ::kill (child, SIGKILL);

    // A host program that reaps every child itself leaves nothing to collect here, which is fine.
    while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}

    if (outcome != HostLookup::found)
        return outcome;

    addresses = addressesIn (text);
    return addresses.empty() ? HostLookup::notFound : HostLookup::found;
}

} // namespace korvalin
