#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** A UDP relay on loopback: it listens on one port and passes every datagram on to a target port, and the
    target's answers back, like a router in front of a device. Its own port stays open whatever the target
    does, so a client never hears that the target has gone or restarted.

    Each client address gets an upstream socket of its own, as a router's port mapping would. */
class UdpRelay
{
public:
    UdpRelay() = default;
    ~UdpRelay();

    bool start (int listenPort, int targetPort, const juce::String& address = "127.0.0.1");
    void stop();

private:
    struct Route
    {
        juce::String clientIp;
        int clientPort = 0;
        std::unique_ptr<juce::DatagramSocket> upstream;
    };

    void run();
    Route& routeFor (const juce::String& ip, int port);

    std::unique_ptr<juce::DatagramSocket> listener;
    std::vector<Route> routes;
    juce::String targetAddress;
    int targetPort = 0;
    std::thread thread;
    std::atomic<bool> running { false };

    JUCE_DECLARE_NON_COPYABLE (UdpRelay)
};

} // namespace korvalin::test
