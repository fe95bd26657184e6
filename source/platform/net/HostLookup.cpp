#include "platform/net/HostLookup.h"

#include "platform/net/ChildOutput.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <netdb.h>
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

            if (words >> address && isNumericHostAddress (address) && std::find (found.begin(), found.end(), address) == found.end())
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

        // Only this side: a read never blocks after a wake-up that found nothing to read.
        ::fcntl (pipeEnds[0], F_SETFL, ::fcntl (pipeEnds[0], F_GETFL) | O_NONBLOCK);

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

    HostLookup outcomeOf (ChildOutput output) noexcept
    {
        switch (output)
        {
            case ChildOutput::complete:  return HostLookup::found;
            case ChildOutput::timedOut:  return HostLookup::timedOut;
            case ChildOutput::cancelled: return HostLookup::cancelled;
            case ChildOutput::failed:    break;
        }

        return HostLookup::failed;
    }
}

bool isNumericHostAddress (const std::string& text)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;

    if (::getaddrinfo (text.c_str(), nullptr, &hints, &list) != 0)
        return false;

    ::freeaddrinfo (list);
    return true;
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
        return HostLookup::failed;

    std::string text;
    const auto outcome = outcomeOf (collectChildOutput (output, deadline, stop, maxOutputBytes, text));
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
