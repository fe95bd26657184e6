#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace korvalin::test
{

/** Makes the fake peers, which listen on IPv4 only, reachable at an IPv6 address (a link-local one with its
    zone, say): it takes TCP connections and UDP datagrams at that address and passes them on to the same
    ports on 127.0.0.1, and the answers back. Each UDP client gets an upstream socket of its own, as a
    router's port mapping would. One thread serves everything; it counts what arrived at the IPv6 side. */
class Ipv6Relay
{
public:
    Ipv6Relay() = default;
    ~Ipv6Relay();

    /** Listens at address (a numeric IPv6 address, with its zone where it needs one) on both ports. */
    bool start (const std::string& address, int tcpPort, int udpPort);
    void stop();

    int getTcpConnectionCount() const noexcept { return tcpConnections.load(); }
    int getUdpDatagramCount() const noexcept { return udpDatagrams.load(); }

private:
    struct Pipe
    {
        int client = -1;
        int upstream = -1;
    };

    struct Route
    {
        sockaddr_in6 client {};
        int upstream = -1;
    };

    void run();
    void acceptConnection();
    void relayDatagramFromClient();
    bool pump (int from, int to);
    void closeAll();

    int tcpListener = -1;
    int udpSocket = -1;
    int tcpPort = 0;
    int udpPort = 0;
    std::vector<Pipe> pipes;
    std::vector<Route> routes;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<int> tcpConnections { 0 };
    std::atomic<int> udpDatagrams { 0 };

    Ipv6Relay (const Ipv6Relay&) = delete;
    Ipv6Relay& operator= (const Ipv6Relay&) = delete;
};

} // namespace korvalin::test
