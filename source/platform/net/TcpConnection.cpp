#include "platform/net/TcpConnection.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalin
{

namespace
{
    using Clock = std::chrono::steady_clock;

    struct AddressListDeleter
    {
        void operator() (addrinfo* list) const noexcept { if (list != nullptr) freeaddrinfo (list); }
    };

    using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

    addrinfo makeHints (bool numericOnly) noexcept
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = numericOnly ? (AI_NUMERICHOST | AI_NUMERICSERV) : AI_NUMERICSERV;
        return hints;
    }

    // getaddrinfo has no time-out of its own, so a name lookup runs on a helper thread that the
    // caller may abandon; the shared state outlives whichever side finishes last.
    struct PendingLookup
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        int result = EAI_FAIL;
        AddressList addresses;
    };

    TcpConnection::Failure resolve (const std::string& host, const std::string& port, int timeoutMs, AddressList& out)
    {
        const auto numericHints = makeHints (true);
        addrinfo* list = nullptr;

        if (getaddrinfo (host.c_str(), port.c_str(), &numericHints, &list) == 0)
        {
            out.reset (list);
            return TcpConnection::Failure::none;
        }

        auto lookup = std::make_shared<PendingLookup>();

        try
        {
            std::thread ([lookup, host, port]
            {
                const auto hints = makeHints (false);
                addrinfo* found = nullptr;
                const int result = getaddrinfo (host.c_str(), port.c_str(), &hints, &found);

                const std::lock_guard<std::mutex> guard (lookup->lock);
                lookup->result = result;
                lookup->addresses.reset (found);
                lookup->finished = true;
                lookup->done.notify_all();
            }).detach();
        }
        catch (...)
        {
            return TcpConnection::Failure::nameNotResolved;
        }

        std::unique_lock<std::mutex> guard (lookup->lock);

        if (! lookup->done.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return lookup->finished; }))
            return TcpConnection::Failure::timedOut;

        if (lookup->result != 0 || lookup->addresses == nullptr)
            return TcpConnection::Failure::nameNotResolved;

        out = std::move (lookup->addresses);
        return TcpConnection::Failure::none;
    }

    int remainingMs (Clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }

    // Waits until fd is ready for `events`; 1 ready, 0 timed out, -1 failed. Restarts after signals.
    int waitFor (int fd, short events, int timeoutMs) noexcept
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            pollfd entry { fd, events, 0 };
            const int result = poll (&entry, 1, remainingMs (deadline));

            if (result > 0)
                return 1;

            if (result == 0)
                return 0;

            if (errno != EINTR)
                return -1;
        }
    }
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::open (const std::string& host, int port, int resolveTimeoutMs, int connectTimeoutMs)
{
    close();
    failure = Failure::none;

    AddressList addresses;
    failure = resolve (host, std::to_string (port), resolveTimeoutMs, addresses);

    if (failure != Failure::none)
        return false;

    const auto deadline = Clock::now() + std::chrono::milliseconds (connectTimeoutMs);
    failure = Failure::cannotConnect;

    for (auto* address = addresses.get(); address != nullptr; address = address->ai_next)
    {
        const int candidate = socket (address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                      address->ai_protocol);

        if (candidate < 0)
            continue;

        int result = ::connect (candidate, address->ai_addr, address->ai_addrlen);

        if (result != 0 && errno == EINPROGRESS)
        {
            const int ready = waitFor (candidate, POLLOUT, remainingMs (deadline));

            if (ready == 0)
            {
                ::close (candidate);
                failure = Failure::timedOut;
                return false;
            }

            int error = 0;
            socklen_t length = sizeof (error);
            result = (ready > 0 && getsockopt (candidate, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) ? 0 : -1;
        }

        if (result == 0)
        {
            fd = candidate;
            failure = Failure::none;
            return true;
        }

        ::close (candidate);
    }

    return false;
}

template <typename Transfer>
long TcpConnection::transfer (short events, int timeoutMs, Transfer&& attempt)
{
    if (fd < 0)
    {
        failure = Failure::connectionLost;
        return -1;
    }

    for (;;)
    {
        const auto done = attempt();

        if (done >= 0)
            return static_cast<long> (done);

        if (errno == EINTR)
            continue;

        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;

        const int ready = waitFor (fd, events, timeoutMs);

        if (ready == 0)
        {
            failure = Failure::timedOut;
            return -1;
        }

        if (ready < 0)
            break;
    }

    failure = Failure::connectionLost;
    return -1;
}

long TcpConnection::send (const uint8_t* data, size_t size, int timeoutMs)
{
    return transfer (POLLOUT, timeoutMs, [&] { return ::send (fd, data, size, MSG_NOSIGNAL); });
}

long TcpConnection::receive (uint8_t* data, size_t size, int timeoutMs)
{
    return transfer (POLLIN, timeoutMs, [&] { return ::recv (fd, data, size, 0); });
}

void TcpConnection::close() noexcept
{
    if (fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }
}

} // namespace korvalin
