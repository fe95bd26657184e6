/*
 * Serves scripted replies on loopback. The accept thread polls the listener and gives each
 * connection a thread, which reads up to the end of the request head, records the exchange, asks
 * the responder and writes the reply at the set pace. The running flag ends the accept and read
 * loops, which look at it between waits of 20 ms. One mutex guards the recorded exchanges and the
 * pacing, while the counters are atomic.
 */
#include "ScriptedHttpServer.h"
#include "SocketWriting.h"

#include <csignal>

namespace korvalin::test
{

namespace
{
    constexpr size_t maxHeadBytes = 64 * 1024;

    /** Waits in short slices for the client's bytes while the server runs; false when the client closed
        the connection, the socket failed or the server stopped. */
    bool readSome (juce::StreamingSocket& client, const std::atomic<bool>& running, std::string& received)
    {
        while (running)
        {
            const int ready = client.waitUntilReady (true, 20);

            if (ready < 0)
                return false;

            if (ready == 0)
                continue;

            char buffer[4096];
            // The false makes read return what has arrived instead of waiting for a full buffer.
            const int count = client.read (buffer, static_cast<int> (sizeof (buffer)), false);

            // A socket that is ready to read but yields no bytes has been closed by the client.
            if (count <= 0)
                return false;

            received.append (buffer, static_cast<size_t> (count));
            return true;
        }

        return false;
    }
}

ScriptedHttpServer::ScriptedHttpServer (Responder responderToUse)
    : responder (std::move (responderToUse))
{
    // A client that gave up closes its end first; writing to it must fail, not end the test process.
    std::signal (SIGPIPE, SIG_IGN);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    stop();
}

bool ScriptedHttpServer::start (int port)
{
    // Ends an earlier run first: assigning to acceptThread while it is still joinable would
    // terminate the process.
    stop();

    if (! listener.createListener (port, "127.0.0.1"))
        return false;

    boundPort = listener.getBoundPort();
    // Set before the thread starts, as run() would otherwise find it false and return at once.
    running = true;
    acceptThread = std::thread ([this] { run(); });
    return true;
}

void ScriptedHttpServer::stop()
{
    running = false;

    // The accept thread is joined first because it adds to connectionThreads; after that the list
    // can be walked without a lock. The listener is closed last, when no thread polls it any more.
    if (acceptThread.joinable())
        acceptThread.join();

    for (auto& thread : connectionThreads)
        thread.join();

    connectionThreads.clear();
    listener.close();
}

void ScriptedHttpServer::setReplyPacing (size_t pieceBytes, int intervalMs)
{
    const std::lock_guard<std::mutex> guard (lock);
    pacing = { pieceBytes, intervalMs };
}

juce::String ScriptedHttpServer::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String (boundPort);
}

std::vector<HttpExchange> ScriptedHttpServer::getExchanges() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return exchanges;
}

int ScriptedHttpServer::getRequestCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return static_cast<int> (exchanges.size());
}

std::string ScriptedHttpServer::makeResponse (int status, const std::string& body, const std::string& contentType)
{
    return FakeHttpsServer::makeResponse (status, body, contentType);
}

std::string ScriptedHttpServer::makeRedirect (const std::string& location, int status)
{
    return "HTTP/1.1 " + std::to_string (status) + " Moved\r\nLocation: " + location
         + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void ScriptedHttpServer::run()
{
    while (running)
    {
        if (listener.waitUntilReady (true, 20) <= 0)
            continue;

        std::shared_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            continue;

        ++openConnections;
        // The lambda holds a share of the socket, which keeps it alive after this turn of the
        // loop. Finished threads stay in the list until stop() joins them.
        connectionThreads.emplace_back ([this, client]
        {
            serve (*client);
            client->close();
            --openConnections;
        });
    }
}

void ScriptedHttpServer::serve (juce::StreamingSocket& client)
{
    std::string received;
    size_t headEnd = std::string::npos;

    // The size is checked before each read, so 65536 bytes without a blank line still allow one
    // more read of up to 4096. A client that sends more, or closes early, is dropped without being
    // recorded.
    while ((headEnd = received.find ("\r\n\r\n")) == std::string::npos)
        if (received.size() > maxHeadBytes || ! readSome (client, running, received))
            return;

    HttpExchange exchange;
    // The + 2 keeps the line break of the last header, so every header line ends in one. From "GET
    // /a?b=1 HTTP/1.1" the first and last spaces cut out the method GET and the path /a?b=1.
    const juce::String head (received.substr (0, headEnd + 2));
    const auto requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
    exchange.method = requestLine.upToFirstOccurrenceOf (" ", false, false);
    exchange.path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    exchange.headerBlock = head.fromFirstOccurrenceOf ("\r\n", false, false);

    ReplyPacing replyPacing;
    {
        // The request is recorded before the responder runs, so a test can see it while the reply
        // is held back. The lock is released before the responder, which may block, and the copied
        // pacing stays fixed for this reply.
        const std::lock_guard<std::mutex> guard (lock);
        exchanges.push_back (exchange);
        replyPacing = pacing;
    }

    const auto reply = responder (exchange);

    if (reply.has_value())
    {
        writePacedReply (*reply, replyPacing, running, [this, &client] (const char* bytes, size_t count)
        {
            // A client that takes nothing for 5 s ends this write; the bytes it did take are still
            // counted.
            const auto written = writeAllToSocket (client, bytes, count, running, 5000);
            replyBytesWritten += written;
            return static_cast<int> (written);
        });
        return;
    }

    // No answer: hold the connection until the client lets go or the server stops.
    std::string ignored;
    // Reading on is how the client's close is noticed; whatever it sends meanwhile is thrown away.
    while (readSome (client, running, ignored))
        ignored.clear();
}

} // namespace korvalin::test
