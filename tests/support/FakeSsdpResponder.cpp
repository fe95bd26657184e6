/*
 * Answers SSDP searches for tests with one fixed reply. A background thread waits on the group,
 * stores each datagram under the mutex, sleeps for the delay and then replies from a second
 * socket. The constructor starts the thread once both sockets are ready, and the destructor stops
 * and joins it.
 */
#include "support/FakeSsdpResponder.h"

namespace korvalin::test
{

FakeSsdpResponder::FakeSsdpResponder (std::string r, const juce::String& replyFromAddress, int delay)
    : reply (std::move (r)), delayMs (delay)
{
    // The reply socket is bound to the given address because the client sees that address as the
    // sender.
    listening = listenSocket.bindToPort (1900) && listenSocket.joinMulticast ("239.255.255.250")
             && replySocket.bindToPort (0, replyFromAddress);

    if (listening)
        thread = std::thread ([this] { run(); });
}

FakeSsdpResponder::~FakeSsdpResponder()
{
    stopping = true;

    if (thread.joinable())
        thread.join();
}

std::vector<std::string> FakeSsdpResponder::receivedSearches() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return searches;
}

std::string FakeSsdpResponder::bridgeReply (const std::string& location, const std::string& bridgeId)
{
    std::string text = "HTTP/1.1 200 OK\r\n"
                       "HOST: 239.255.255.250:1900\r\n"
                       "EXT:\r\n"
                       "CACHE-CONTROL: max-age=100\r\n";

    if (! location.empty())
        text += "LOCATION: " + location + "\r\n";

    text += "SERVER: Linux/3.14.0 UPnP/1.0 IpBridge/1.60.0\r\n";

    if (! bridgeId.empty())
        text += "hue-bridgeid: " + bridgeId + "\r\n";

    // The empty line at the end closes the header block, as HTTP requires.
    text += "ST: upnp:rootdevice\r\n"
            "USN: uuid:2f402f80-da50-11e1-9b23-001788255acc::upnp:rootdevice\r\n"
            "\r\n";
    return text;
}

void FakeSsdpResponder::run()
{
    std::vector<char> buffer (4096);

    while (! stopping)
    {
        if (listenSocket.waitUntilReady (true, 20) != 1)
            continue;

        juce::String ip;
        int port = 0;
        const int length = listenSocket.read (buffer.data(), static_cast<int> (buffer.size()), false, ip, port);

        if (length <= 0)
            continue;

        {
            // Stored before the delay, so a test can see a search that has not been answered yet.
            // The content is not checked: any datagram counts and gets the reply.
            const std::lock_guard<std::mutex> lock (mutex);
            searches.emplace_back (buffer.data(), static_cast<size_t> (length));
        }

        // Sleeps on the thread that also receives, so replies queue up: with a delay of 500 ms,
        // two searches sent together are answered after about 500 and 1000 ms. The destructor may
        // have to wait out a delay too.
        if (delayMs > 0)
            juce::Thread::sleep (delayMs);

        replySocket.write (ip, port, reply.data(), static_cast<int> (reply.size()));
    }
}

} // namespace korvalin::test
