#pragma once

#include "platform/net/CancelSignal.h"
#include "platform/net/HttpsError.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace korvalin
{

/** The four time-outs of an exchange, each applying to its phase on its own, and an optional limit
    for the whole exchange: from the start of send() to the end of the body, whatever the phases do. */
struct HttpsTimeouts
{
    int resolveMs = 60000;
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
    int totalMs = 0;   // 0: no limit beyond the phases' own
};

/** A client session: user agent, time-outs and the certificate authority the server must chain to.
    Connections are always direct; no proxy configuration is consulted. */
class HttpsSession
{
public:
    explicit HttpsSession (const juce::String& userAgent);

    /** False when the session could not be opened (unusable user agent, crypto start-up failed). */
    bool isOpen() const noexcept { return open; }

    void setTimeouts (const HttpsTimeouts& newTimeouts) noexcept { timeouts = newTimeouts; }

    /** PEM text of the certificates a server's chain must lead to; with none, every request fails securely. */
    void setTrustAnchor (const juce::String& pemText) { trustAnchor = pemText; }

    void close() noexcept { open = false; }

    const juce::String& getUserAgent() const noexcept { return userAgent; }
    const HttpsTimeouts& getTimeouts() const noexcept { return timeouts; }
    const juce::String& getTrustAnchor() const noexcept { return trustAnchor; }

private:
    juce::String userAgent;
    HttpsTimeouts timeouts;
    juce::String trustAnchor;
    bool open = false;
};

/** A connection handle for one host and port. Creating it does not contact the server. */
class HttpsConnection
{
public:
    HttpsConnection (const HttpsSession& session, const juce::String& host, int port);

    /** False when the session is closed or the host text cannot name a server (see readHost). */
    bool isOpen() const noexcept { return open; }

    /** Why readHost refused the host text; empty when it did not. */
    const juce::String& getHostRefusal() const noexcept { return hostRefusal; }

    void close() noexcept { open = false; }

private:
    friend class HttpsRequest;

    juce::String userAgent;
    HttpsTimeouts timeouts;
    juce::String trustAnchor;
    juce::String host;
    juce::String hostRefusal;
    int port = 0;
    bool open = false;
};

/** One secure request on a connection: send, receive the head, then read the body in pieces.
    Every failing call leaves its error number in getLastError(). */
class HttpsRequest
{
public:
    HttpsRequest (const HttpsConnection& connection, const juce::String& method, const juce::String& path);
    ~HttpsRequest();

    /** False when the method or path cannot form a request line. */
    bool isOpen() const noexcept;

    /** Every later wait of the exchange also ends once stop is cancelled, failing its call with
        HttpsError::operationCancelled; stop must outlive the request. */
    void setStopSignal (const CancelSignal* stop) noexcept;

    /** Connects, performs the TLS handshake (verifying the server's chain) and writes the request:
        the request line, Host, User-Agent, the caller's header lines (each ending in CR LF),
        Content-Length, then the body. */
    bool send (const juce::String& headerBlock, const void* body, size_t bodyLength);

    /** Reads the response head. */
    bool receiveResponse();

    /** The status code of the received head; false when it has none that can be read. */
    bool queryStatusCode (int& status) const noexcept;

    /** Waits until body bytes are ready and gives their number; 0 at the end of the body. */
    bool queryDataAvailable (size_t& available);

    /** Copies up to maxBytes of the ready body bytes. */
    bool readData (void* destination, size_t maxBytes, size_t& bytesRead);

    void close() noexcept;

    int getLastError() const noexcept;

    /** True once a call failed because the whole exchange took longer than its total time-out
        (its error is then HttpsError::timeout). */
    bool hasMissedTotalTimeout() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (HttpsRequest)
};

} // namespace korvalin
