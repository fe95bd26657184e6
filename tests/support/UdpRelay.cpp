/*
 * Relays datagrams from a single background thread, which does all the socket traffic once start()
 * has launched it. The thread alone touches the routes while it runs, and stop() clears them after
 * joining it, so they need no lock.
 */
#include "UdpRelay.h"

namespace korvalin::test
{

UdpRelay::~UdpRelay()
{
    stop();
}

bool UdpRelay::start (int listenPort, int newTargetPort, const juce::String& address)
{
    // Closes an earlier listener first, which lets a restart bind the same port again.
    stop();

    listener = std::make_unique<juce::DatagramSocket> (false);

    if (! listener->bindToPort (listenPort, address))
    {
        listener.reset();
        return false;
    }

    // Set before the thread starts, since it reads both without a lock.
    targetAddress = address;
    targetPort = newTargetPort;
    running = true;
    thread = std::thread ([this] { run(); });
    return true;
}

void UdpRelay::stop()
{
    running = false;

    // The join must precede the clean-up below, or the thread could use a destroyed socket.
    if (thread.joinable())
        thread.join();

    routes.clear();
    listener.reset();
}

UdpRelay::Route& UdpRelay::routeFor (const juce::String& ip, int port)
{
    for (auto& route : routes)
        if (route.clientIp == ip && route.clientPort == port)
            return route;

    Route route { ip, port, std::make_unique<juce::DatagramSocket> (false) };
    route.upstream->bindToPort (0, targetAddress);
    routes.push_back (std::move (route));
    // The reference holds until the next new client, when push_back may move the routes.
    return routes.back();
}

void UdpRelay::run()
{
    std::vector<char> buffer (65536);

    while (running)
    {
        // Short waits: the relay serves a handful of sockets and must stop promptly.
        if (listener->waitUntilReady (true, 2) > 0)
        {
            juce::String senderIp;
            int senderPort = 0;
            const int size = listener->read (buffer.data(), static_cast<int> (buffer.size()), false, senderIp, senderPort);

            if (size > 0)
                routeFor (senderIp, senderPort).upstream->write (targetAddress, targetPort, buffer.data(), size);
        }

        for (auto& route : routes)
        {
            while (route.upstream->waitUntilReady (true, 0) > 0)
            {
                juce::String senderIp;
                int senderPort = 0;
                const int size = route.upstream->read (buffer.data(), static_cast<int> (buffer.size()), false, senderIp, senderPort);

                // Leaving on a failed or empty read keeps one socket from holding up the loop.
                if (size <= 0)
                    break;

                listener->write (route.clientIp, route.clientPort, buffer.data(), size);
            }
        }
    }
}

} // namespace korvalin::test
