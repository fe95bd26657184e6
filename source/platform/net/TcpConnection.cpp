/*
 * Opens a TCP connection and moves bytes over it, passing a time-out and the stop signal to every
 * wait. open() turns the host into numeric addresses, looking up a name only when it has to, and
 * tries them in turn until one connects. send() and receive() share transfer(), which tries the
 * call first and waits only when the socket is not ready. A failing call leaves its reason in
 * failure.
 */
#include "platform/net/TcpConnection.h"

#include "platform/net/HostAddress.h"
#include "platform/net/HostLookup.h"

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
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

    // A numeric address only: this never waits for a name service.
    AddressList numericAddress (const std::string& host, const std::string& port)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* list = nullptr;

        if (getaddrinfo (host.c_str(), port.c_str(), &hints, &list) != 0)
            return nullptr;

        return AddressList (list);
    }

    // Returns none only when out holds at least one list. An address literal that cannot be
    // converted counts as a refused host, while a looked-up name without a usable address counts
    // as not resolved.
    TcpConnection::Failure resolve (const std::string& host, const std::string& port, int timeoutMs,
                                    const CancelSignal* stop, std::vector<AddressList>& out)
    {
        const auto reading = readHost (host);

        if (reading.form == HostForm::refused)
            return TcpConnection::Failure::refusedHost;

        if (reading.form != HostForm::name)
        {
            if (auto numeric = numericAddress (reading.target, port))
                out.push_back (std::move (numeric));

            return out.empty() ? TcpConnection::Failure::refusedHost : TcpConnection::Failure::none;
        }

        std::vector<std::string> addresses;

        switch (lookUpHost (reading.target, timeoutMs, stop, addresses))
        {
            case HostLookup::found:     break;
            case HostLookup::timedOut:  return TcpConnection::Failure::timedOut;
            case HostLookup::cancelled: return TcpConnection::Failure::cancelled;
            case HostLookup::notFound:  return TcpConnection::Failure::nameNotResolved;
            case HostLookup::failed:    return TcpConnection::Failure::lookupFailed;
        }

        // The lookup gives addresses as text. Converting them adds the port and the form connect()
        // needs, and one that does not convert is passed over.
        for (const auto& address : addresses)
            if (auto numeric = numericAddress (address, port))
                out.push_back (std::move (numeric));

        return out.empty() ? TcpConnection::Failure::nameNotResolved : TcpConnection::Failure::none;
    }

    // Stops at 0, so a deadline already passed never gives a negative wait.
    int remainingMs (Clock::time_point deadline) noexcept
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        return left > 0 ? static_cast<int> (left) : 0;
    }
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::open (const std::string& host, int port, int resolveTimeoutMs, int connectTimeoutMs)
{
    // Lets the object be opened again without leaking the earlier descriptor.
    close();

    std::vector<AddressList> found;
    failure = resolve (host, std::to_string (port), resolveTimeoutMs, stopSignal, found);

    if (failure != Failure::none)
        return false;

    // Set once, after the lookup, so all addresses share it: with 60000 ms, if the first address
    // fails after 20 s, the rest have 40 s between them.
    const auto deadline = Clock::now() + std::chrono::milliseconds (connectTimeoutMs);
    // The answer if the loop runs out of addresses; the other ways out overwrite it.
    failure = Failure::cannotConnect;

    for (const auto& list : found)
    {
        for (auto* address = list.get(); address != nullptr; address = address->ai_next)
        {
            // Non-blocking, so connect() returns at once with EINPROGRESS and the waiting happens
            // where the stop signal can end it.
            const int candidate = socket (address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                          address->ai_protocol);

            if (candidate < 0)
                continue;

            int result = ::connect (candidate, address->ai_addr, address->ai_addrlen);

            if (result != 0 && errno == EINPROGRESS)
            {
                const auto wait = waitForDescriptor (candidate, true, remainingMs (deadline), stopSignal);

                // Ends the whole attempt instead of moving to the next address, as the shared
                // deadline is spent or the caller wants to stop.
                if (wait == DescriptorWait::timedOut || wait == DescriptorWait::cancelled)
                {
                    ::close (candidate);
                    failure = wait == DescriptorWait::cancelled ? Failure::cancelled : Failure::timedOut;
                    return false;
                }

                // A writable socket only shows that the attempt is over; SO_ERROR tells whether it
                // worked.
                int error = 0;
                socklen_t length = sizeof (error);
                result = (wait == DescriptorWait::ready && getsockopt (candidate, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                          && error == 0) ? 0 : -1;
            }

            if (result == 0)
            {
                // The descriptor passes to the object only here; until then every way out closes
                // it.
                fd = candidate;
                failure = Failure::none;
                return true;
            }

            ::close (candidate);
        }
    }

    return false;
}

// Returns what one successful call moved, which may be less than asked for, so callers repeat for
// the rest. The time-out applies to each wait anew. attempt must leave errno as its system call
// set it.
template <typename Transfer>
long TcpConnection::transfer (bool forWriting, int timeoutMs, Transfer&& attempt)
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

        // A signal interrupted the call before any byte moved, so it is simply tried again.
        if (errno == EINTR)
            continue;

        if (errno != EAGAIN && errno != EWOULDBLOCK)
            break;

        const auto wait = waitForDescriptor (fd, forWriting, timeoutMs, stopSignal);

        if (wait == DescriptorWait::timedOut || wait == DescriptorWait::cancelled)
        {
            failure = wait == DescriptorWait::cancelled ? Failure::cancelled : Failure::timedOut;
            return -1;
        }

        if (wait == DescriptorWait::failed)
            break;
    }

    failure = Failure::connectionLost;
    return -1;
}

long TcpConnection::send (const uint8_t* data, size_t size, int timeoutMs)
{
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    return transfer (true, timeoutMs, [&] { return ::send (fd, data, size, MSG_NOSIGNAL); });
}

long TcpConnection::receive (uint8_t* data, size_t size, int timeoutMs)
{
    // A result of 0 for a non-zero size means the peer has closed its side; it is passed on and is
    // not a failure.
    return transfer (false, timeoutMs, [&] { return ::recv (fd, data, size, 0); });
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
