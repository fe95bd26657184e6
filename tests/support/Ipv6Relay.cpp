#include "Ipv6Relay.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalin::test
{

namespace
{
    // Short waits: the relay serves a handful of sockets and must stop promptly.
    constexpr int pollIntervalMs = 5;

    sockaddr_in loopbackPort (int port)
    {
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons (static_cast<uint16_t> (port));
        target.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        return target;
    }

    // Returns a descriptor the caller must close, or -1 once any step fails. Both options are set
    // before bind because they affect whether the bind succeeds.
    int boundIpv6Socket (const sockaddr_in6& address, int type)
    {
        const int fd = ::socket (AF_INET6, type | SOCK_CLOEXEC, 0);
        const int on = 1;

        // IPv6 only: the fake peer holds the same port on 127.0.0.1.
        if (fd >= 0 && ::setsockopt (fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof (on)) == 0
            && ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on)) == 0
            && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0
            && (type != SOCK_STREAM || ::listen (fd, 8) == 0))
            return fd;

        if (fd >= 0)
            ::close (fd);

        return -1;
    }

    // For SOCK_DGRAM the connect sends nothing: it fixes the peer, so plain send and recv work and
    // only datagrams from that port are received.
    int connectedToLoopback (int type, int port)
    {
        const int fd = ::socket (AF_INET, type | SOCK_CLOEXEC, 0);
        const auto target = loopbackPort (port);

        if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
            return fd;

        if (fd >= 0)
            ::close (fd);

        return -1;
    }

    // The scope id is part of the identity because the same link-local address may exist on two
    // interfaces.
    bool sameClient (const sockaddr_in6& a, const sockaddr_in6& b) noexcept
    {
        return a.sin6_port == b.sin6_port && a.sin6_scope_id == b.sin6_scope_id
            && std::memcmp (&a.sin6_addr, &b.sin6_addr, sizeof (a.sin6_addr)) == 0;
    }
}

Ipv6Relay::~Ipv6Relay()
{
    stop();
}

bool Ipv6Relay::start (const std::string& address, int newTcpPort, int newUdpPort)
{
    stop();

    addrinfo hints {};
    hints.ai_family = AF_INET6;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;

    if (::getaddrinfo (address.c_str(), nullptr, &hints, &list) != 0)
        return false;

    sockaddr_in6 local {};
    // The AF_INET6 hint makes the result a sockaddr_in6. Copying it whole keeps the scope id
    // parsed from the zone; only the port is filled in afterwards.
    std::memcpy (&local, list->ai_addr, sizeof (local));
    ::freeaddrinfo (list);

    tcpPort = newTcpPort;
    udpPort = newUdpPort;
    local.sin6_port = htons (static_cast<uint16_t> (tcpPort));
    tcpListener = boundIpv6Socket (local, SOCK_STREAM);
    local.sin6_port = htons (static_cast<uint16_t> (udpPort));
    udpSocket = boundIpv6Socket (local, SOCK_DGRAM);

    // One socket may have been opened although the other failed, so both go through closeAll,
    // which skips negative descriptors.
    if (tcpListener < 0 || udpSocket < 0)
    {
        closeAll();
        return false;
    }

    running = true;
    thread = std::thread ([this] { run(); });
    return true;
}

void Ipv6Relay::stop()
{
    // The loop sees the flag after its current pass, and an idle pass lasts about 5 ms. Joining
    // comes before closeAll, since the thread still uses these descriptors until then.
    running = false;

    if (thread.joinable())
        thread.join();

    closeAll();
}

void Ipv6Relay::closeAll()
{
    for (const auto& pipe : pipes)
    {
        ::close (pipe.client);
        ::close (pipe.upstream);
    }

    for (const auto& route : routes)
        ::close (route.upstream);

    for (auto* fd : { &tcpListener, &udpSocket })
    {
        if (*fd >= 0)
            ::close (*fd);

        *fd = -1;
    }

    pipes.clear();
    routes.clear();
}

void Ipv6Relay::acceptConnection()
{
    const int client = ::accept4 (tcpListener, nullptr, nullptr, SOCK_CLOEXEC);

    if (client < 0)
        return;

    // Counted before the upstream connect, so a client that the fake peer refuses is still counted
    // and then closed.
    ++tcpConnections;
    const int upstream = connectedToLoopback (SOCK_STREAM, tcpPort);

    if (upstream < 0)
    {
        ::close (client);
        return;
    }

    pipes.push_back ({ client, upstream });
}

void Ipv6Relay::relayDatagramFromClient()
{
    char buffer[65536];
    sockaddr_in6 client {};
    socklen_t length = sizeof (client);
    const auto size = ::recvfrom (udpSocket, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&client), &length);

    if (size < 0)
        return;

    ++udpDatagrams;
    Route* route = nullptr;

    for (auto& known : routes)
        if (sameClient (known.client, client))
            route = &known;

    if (route == nullptr)
    {
        const int upstream = connectedToLoopback (SOCK_DGRAM, udpPort);

        if (upstream < 0)
            return;

        routes.push_back ({ client, upstream });
        // The pointer is taken after push_back, which may move the vector's elements.
        route = &routes.back();
    }

    ::send (route->upstream, buffer, static_cast<size_t> (size), 0);
}

// False once either side has closed or failed.
bool Ipv6Relay::pump (int from, int to)
{
    char buffer[65536];
    const auto size = ::recv (from, buffer, sizeof (buffer), 0);

    if (size <= 0)
        return false;

    // A stream send may accept only part of the data, so the rest is offered again. MSG_NOSIGNAL
    // turns a closed receiver into an error return instead of a SIGPIPE that would end the
    // process.
    for (ssize_t sent = 0; sent < size;)
    {
        const auto written = ::send (to, buffer + sent, static_cast<size_t> (size - sent), MSG_NOSIGNAL);

        if (written <= 0)
            return false;

        sent += written;
    }

    return true;
}

void Ipv6Relay::run()
{
    while (running)
    {
        // Rebuilt on each pass in a fixed order: listener at 0, UDP socket at 1, two entries per
        // pipe, then one per route. With two pipes, these sit at 2 to 5 and the routes start at 6.
        std::vector<pollfd> waits { { tcpListener, POLLIN, 0 }, { udpSocket, POLLIN, 0 } };

        for (const auto& pipe : pipes)
        {
            waits.push_back ({ pipe.client, POLLIN, 0 });
            waits.push_back ({ pipe.upstream, POLLIN, 0 });
        }

        for (const auto& route : routes)
            waits.push_back ({ route.upstream, POLLIN, 0 });

        if (::poll (waits.data(), waits.size(), pollIntervalMs) <= 0)
            continue;

        // poll reports POLLHUP and POLLERR even though only POLLIN was asked for; counting them as
        // ready lets recv discover the close.
        const auto ready = [&waits] (size_t index) { return (waits[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0; };

        for (size_t i = 0; i < pipes.size(); ++i)
        {
            auto& pipe = pipes[i];
            const bool open = (! ready (2 + 2 * i) || pump (pipe.client, pipe.upstream))
                           && (! ready (3 + 2 * i) || pump (pipe.upstream, pipe.client));

            if (! open)
            {
                ::close (pipe.client);
                ::close (pipe.upstream);
                // Only marked here: erasing now would shift later pipes away from their poll
                // entries.
                pipe = { -1, -1 };
            }
        }

        const auto firstRoute = 2 + 2 * pipes.size();

        for (size_t i = 0; i < routes.size(); ++i)
        {
            if (! ready (firstRoute + i))
                continue;

            char buffer[65536];
            // An error, such as a refused port reported on the connected socket, leaves the route
            // in place. Zero is a valid empty datagram and is passed on.
            const auto size = ::recv (routes[i].upstream, buffer, sizeof (buffer), 0);

            if (size >= 0)
                ::sendto (udpSocket, buffer, static_cast<size_t> (size), 0,
                          reinterpret_cast<const sockaddr*> (&routes[i].client), sizeof (routes[i].client));
        }

        pipes.erase (std::remove_if (pipes.begin(), pipes.end(), [] (const Pipe& p) { return p.client < 0; }), pipes.end());

        // New sockets join the list only now, after every index above has been read.
        if (ready (0))
            acceptConnection();

        if (ready (1))
            relayDatagramFromClient();
    }
}

} // namespace korvalin::test
