#pragma once

#include "FakeHttpsServer.h"
#include "ReplyPacing.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** A plain HTTP/1.1 server on loopback that answers every connection on a thread of its own through a
    responder and records each request. The responder returns the complete raw response, or nothing to
    keep the connection open without a word until the client gives up or the server stops. The responder
    may block (a test holding a reply back), but must return before the server is stopped. */
class ScriptedHttpServer
{
public:
    using Responder = std::function<std::optional<std::string> (const HttpExchange&)>;

    explicit ScriptedHttpServer (Responder responder);
    ~ScriptedHttpServer();

    /** Listens on 127.0.0.1 at port (0 for any free port). */
    bool start (int port = 0);
    void stop();

    /** Writes each reply's head at once and its body in pieces of pieceBytes, one every intervalMs, as a
        slow peer would (0 bytes: the whole reply at once). */
    void setReplyPacing (size_t pieceBytes, int intervalMs);

    /** "http://127.0.0.1:<port>", no trailing slash. */
    juce::String getBaseUrl() const;

    std::vector<HttpExchange> getExchanges() const;
    int getRequestCount() const;

    /** Bytes of replies written so far, over every connection. */
    size_t getReplyBytesWritten() const noexcept { return replyBytesWritten.load(); }

    /** Connections accepted whose client has not closed them yet. */
    int getOpenConnectionCount() const noexcept { return openConnections.load(); }

    /** A response with the given status and a body of that content type. */
    static std::string makeResponse (int status, const std::string& body, const std::string& contentType = "application/json");

    /** A redirect to location. */
    static std::string makeRedirect (const std::string& location, int status = 302);

private:
    void run();
    void serve (juce::StreamingSocket& client);

    Responder responder;
    mutable std::mutex lock;
    std::vector<HttpExchange> exchanges;
    ReplyPacing pacing;

    juce::StreamingSocket listener;
    std::thread acceptThread;
    std::list<std::thread> connectionThreads;   // touched by the accept thread only, joined at stop
    std::atomic<bool> running { false };
    std::atomic<int> openConnections { 0 };
    std::atomic<size_t> replyBytesWritten { 0 };
    int boundPort = 0;
};

} // namespace korvalin::test
