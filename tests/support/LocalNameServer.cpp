/*
 * Answers UDP queries on a background thread that exists only if the port was bound. The
 * destructor raises the stop flag and joins, so the socket and responder outlive their last use.
 */
#include "LocalNameServer.h"

namespace korvalin::test
{

LocalNameServer::LocalNameServer (Responder responder) : respond (std::move (responder))
{
    listening = socket.bindToPort (53, "127.0.0.53");

    if (listening)
        thread = std::thread ([this] { run(); });
}

LocalNameServer::~LocalNameServer()
{
    stopping = true;

    if (thread.joinable())
        thread.join();
}

void LocalNameServer::run()
{
    uint8_t query[4096];

    while (! stopping)
    {
        // The 20 ms limit lets the loop notice the stop flag while no queries arrive.
        if (socket.waitUntilReady (true, 20) <= 0)
            continue;

        juce::String sender;
        int senderPort = 0;
        const int size = socket.read (query, static_cast<int> (sizeof (query)), false, sender, senderPort);

        if (size <= 0)
            continue;

        ++queries;
        const auto reply = respond (query, static_cast<size_t> (size), senderPort);

        if (! reply.empty())
            socket.write (sender, senderPort, reply.data(), static_cast<int> (reply.size()));
    }
}

} // namespace korvalin::test
