#include "SilentNameServer.h"

namespace korvalin::test
{

SilentNameServer::SilentNameServer()
{
    listening = socket.bindToPort (53, "127.0.0.53");

    if (listening)
        thread = std::thread ([this] { run(); });
}

SilentNameServer::~SilentNameServer()
{
    stopping = true;

    // Not joinable when the bind failed, since no thread was started then.
    if (thread.joinable())
        thread.join();
}

void SilentNameServer::run()
{
    char query[4096];

    while (! stopping)
    {
        if (socket.waitUntilReady (true, 20) <= 0)
            continue;

        juce::String sender;
        int senderPort = 0;

        if (socket.read (query, static_cast<int> (sizeof (query)), false, sender, senderPort) > 0)
            ++queries;
    }
}

} // namespace korvalin::test
