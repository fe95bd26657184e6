#pragma once

#include "ReplyPacing.h"
#include "TestCertificateAuthority.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** One request as the server received it. */
struct HttpExchange
{
    juce::String method;
    juce::String path;
    juce::String headerBlock;  // the header lines after the request line, each ending in CR LF
    juce::MemoryBlock body;

    /** The value of the first header of that name (case-insensitive), or empty. */
    juce::String getHeader (const juce::String& name) const;
    bool hasHeader (const juce::String& name) const;
    juce::String getBodyText() const { return body.toString(); }
};

/** A TLS 1.2 server on loopback that answers one request per connection through a responder and
    records every request. The responder returns the complete raw response bytes. */
class FakeHttpsServer
{
public:
    using Responder = std::function<std::string (const HttpExchange&)>;

    /** Serves a connection with bytes of its own instead of TLS; it should return soon once `running` is false. */
    using RawPeer = std::function<void (juce::StreamingSocket& client, const std::atomic<bool>& running)>;

    FakeHttpsServer (const TestCertificateAuthority::Issued& credentials, Responder responder);
    ~FakeHttpsServer();

    /** Listens on address:port (0 for any free port). */
    bool start (int port, const juce::String& address = "127.0.0.1");
    void stop();

    int getPort() const noexcept { return boundPort; }

    void setResponder (Responder newResponder);

    /** Every later connection is served by peer instead of TLS (nullptr restores TLS). */
    void setRawPeer (RawPeer peer);

    /** Writes each reply's head at once and its body in pieces of pieceBytes, one every intervalMs, as a
        slow peer would (0 bytes: the whole reply at once). */
    void setReplyPacing (size_t pieceBytes, int intervalMs);

    std::vector<HttpExchange> getExchanges() const;
    void clearExchanges();

    /** Connections whose TLS handshake did not complete (for example, the client refused the certificate). */
    int getFailedHandshakeCount() const noexcept { return failedHandshakes.load(); }

    /** Bytes of replies written so far, heads included. */
    size_t getRepliedByteCount() const noexcept { return repliedBytes.load(); }

    /** Connections the server has finished with, whatever became of them. */
    int getFinishedConnectionCount() const noexcept { return finishedConnections.load(); }

    /** A response with a status line, Content-Type, Content-Length and the body. */
    static std::string makeResponse (int status, const std::string& body,
                                     const std::string& contentType = "application/json");

private:
    void run();
    void serve (juce::StreamingSocket& client);

    struct Tls;
    std::unique_ptr<Tls> tls;

    mutable std::mutex lock;
    Responder responder;
    RawPeer rawPeer;
    ReplyPacing pacing;
    std::vector<HttpExchange> exchanges;

    juce::StreamingSocket listener;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<int> failedHandshakes { 0 };
    std::atomic<int> finishedConnections { 0 };
    std::atomic<size_t> repliedBytes { 0 };
    int boundPort = 0;
};

} // namespace korvalin::test
