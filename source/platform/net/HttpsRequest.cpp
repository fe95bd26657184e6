/*
 * Carries one HTTPS exchange over a connection of its own. send() builds the request, starts the
 * total time-out and brings up TCP and TLS; receiveResponse() reads into incoming until the head
 * is whole; queryDataAvailable() and readData() decode what is left there and read more when it
 * runs out. The calls must come in that order, which stage enforces, and an object serves one
 * exchange. When one of these calls returns false, getLastError() has the reason.
 */
#include "platform/net/HttpsSession.h"

#include "platform/net/ExchangeDeadline.h"
#include "platform/net/HttpHost.h"
#include "platform/net/HttpRequestText.h"
#include "platform/net/ReplyBody.h"
#include "platform/net/ReplyHead.h"
#include "platform/net/TcpConnection.h"
#include "platform/net/TlsSession.h"

#include <string>

namespace korvalin
{

// The exchange runs as a TLS client does: connect, configure, handshake, write, read, close. Every failing
// step leaves its error through fail(); the connection and the session end in close() or the destructor.
struct HttpsRequest::Impl
{
    // Moves forward only, from opened to sent to received; closed can follow any of them and is
    // final.
    enum class Stage { opened, sent, received, closed };

    Impl (const HttpsConnection& connection, const juce::String& methodText, const juce::String& pathText)
        : host (connection.host),
          port (connection.port),
          userAgent (connection.userAgent.toStdString()),
          timeouts (connection.timeouts),
          trustAnchor (connection.trustAnchor.toStdString()),
          method (methodText.toStdString()),
          path (pathText.toStdString()),
          open (connection.open && isHttpToken (methodText) && isUsablePath (pathText))
    {
    }

    ~Impl() { closeAll(); }

    // TLS goes first because it runs over the TCP connection. lastError is left alone, so the
    // reason for a failure can still be read after closing.
    void closeAll() noexcept
    {
        tls.close();
        tcp.close();
        stage = Stage::closed;
    }

    // A cancelled connection outranks the error passed in, since a cancelled wait can surface as
    // some other failure. The result is always false, so callers can return it directly. Neither
    // lastError nor missedTotalTimeout is reset by a later success.
    bool fail (int error) noexcept
    {
        lastError = tcp.getFailure() == TcpConnection::Failure::cancelled ? HttpsError::operationCancelled : error;

        if (error == HttpsError::timeout && deadline.explainsTimeout())
            missedTotalTimeout = true;

        return false;
    }

    // Turns an error number into a bool, so that steps can be chained with && and the first
    // failing one records its error.
    bool succeeded (int error) noexcept
    {
        return error == HttpsError::none || fail (error);
    }

    // A time-out of the lookup or the connect is the whole exchange's when either wait was cut to fit it.
    bool connect()
    {
        const int resolveLimit = deadline.limitOfPhase (timeouts.resolveMs);
        // The next limitOfPhase() call overwrites the flag, so the lookup's cut is saved here and
        // put back below. With 5000 ms in total, 10000 for the lookup and 3000 for the connect,
        // the lookup is cut to 5000 but the connect is not, and the flag would end up false.
        const bool resolveCut = deadline.wasLastWaitCut();
        const int connectLimit = deadline.limitOfPhase (timeouts.connectMs);

        if (resolveCut)
            deadline.markLastWaitCut();

        if (tcp.open (addressForLookup (host), port, resolveLimit, connectLimit))
            return true;

        switch (tcp.getFailure())
        {
            case TcpConnection::Failure::timedOut:        return fail (HttpsError::timeout);
            case TcpConnection::Failure::nameNotResolved: return fail (HttpsError::nameNotResolved);
            case TcpConnection::Failure::refusedHost:     return fail (HttpsError::invalidUrl);
            case TcpConnection::Failure::lookupFailed:    return fail (HttpsError::internalError);
            case TcpConnection::Failure::cancelled:       return fail (HttpsError::operationCancelled);
            // Listed rather than left to a default, so a compiler can warn when a new failure has
            // no case here.
            case TcpConnection::Failure::none:
            case TcpConnection::Failure::cannotConnect:
            case TcpConnection::Failure::connectionLost:  break;
        }

        return fail (HttpsError::cannotConnect);
    }

    bool readMore() { return succeeded (tls.readMore (incoming)); }

    //==============================================================================================
    juce::String host;
    int port = 0;
    std::string userAgent;
    HttpsTimeouts timeouts;
    std::string trustAnchor;
    std::string method;
    std::string path;
    // Set once by the constructor; closing does not clear it.
    bool open = false;
    Stage stage = Stage::opened;
    int lastError = HttpsError::none;
    bool missedTotalTimeout = false;

    TcpConnection tcp;
    ExchangeDeadline deadline;
    // Built from tcp, deadline and timeouts, so it must be declared after them; members are
    // destroyed in reverse, which also ends it before they go.
    TlsSession tls { tcp, deadline, timeouts.sendMs, timeouts.receiveMs };

    std::string incoming;   // received and not yet decoded
    ReplyHead head;
    ReplyBody body;
};

//==================================================================================================
HttpsRequest::HttpsRequest (const HttpsConnection& connection, const juce::String& method, const juce::String& path)
    : impl (std::make_unique<Impl> (connection, method, path))
{
}

HttpsRequest::~HttpsRequest() = default;

// Tells whether the constructor accepted the connection, method and path. It stays true after a
// failed send() or a close().
bool HttpsRequest::isOpen() const noexcept
{
    return impl->open;
}

// The lookup and the connect run inside send(), so a signal meant to cover them has to be set
// before that call.
void HttpsRequest::setStopSignal (const CancelSignal* stop) noexcept
{
    impl->tcp.setStopSignal (stop);
}

bool HttpsRequest::send (const juce::String& headerBlock, const void* body, size_t bodyLength)
{
    auto& r = *impl;

    if (! r.open || r.stage != Impl::Stage::opened)
        return r.fail (HttpsError::incorrectHandleState);

    const auto headers = headerBlock.toStdString();

    // Checked before the stage changes: after a refused header block, send() may be called again
    // with another.
    if (! isUsableHeaderBlock (headers))
        return r.fail (HttpsError::invalidHeader);

    const auto request = writeHttpRequest ({ r.method, r.path, hostHeaderValue (r.host, r.port), r.userAgent },
                                           headers, body, bodyLength);
    // Set before anything touches the network, so a send() that fails from here on cannot be
    // repeated on this object.
    r.stage = Impl::Stage::sent;
    r.deadline.start (r.timeouts.totalMs);

    // The order is fixed: each step needs the one before it, and && stops at the first failure.
    return r.connect()
        && r.succeeded (r.tls.configure (r.trustAnchor))
        && r.succeeded (r.tls.handshake())
        && r.succeeded (r.tls.write (request));
}

bool HttpsRequest::receiveResponse()
{
    auto& r = *impl;

    // The sent stage alone does not prove that send() succeeded, so the TLS session must be up as
    // well.
    if (r.stage != Impl::Stage::sent || ! r.tls.isUp())
        return r.fail (HttpsError::incorrectHandleState);

    size_t headEnd = std::string::npos;

    while ((headEnd = r.incoming.find ("\r\n\r\n")) == std::string::npos)
    {
        // Tested before each further read: the limit stops a head that never ends from filling
        // memory, and after the peer's close no byte can complete it.
        if (r.incoming.size() > maxReplyHeadBytes || r.tls.hasPeerClosed())
            return r.fail (HttpsError::invalidServerResponse);

        if (! r.readMore())
            return false;
    }

    r.head = parseReplyHead (r.incoming.substr (0, headEnd));
    r.body = ReplyBody (r.head);
    // Drops the head and its blank line but keeps body bytes that came with them. For "HTTP/1.1
    // 200 OK", CR LF CR LF, "abc", headEnd is 15, 19 bytes go and "abc" stays for the decoder.
    r.incoming.erase (0, headEnd + 4);
    r.stage = Impl::Stage::received;
    return true;
}

// A false result leaves both status and lastError untouched. The code can no longer be read once
// the request is closed.
bool HttpsRequest::queryStatusCode (int& status) const noexcept
{
    if (impl->stage != Impl::Stage::received || ! impl->head.statusValid)
        return false;

    status = impl->head.status;
    return true;
}

// Blocks until decoded bytes are ready or the body ends; true with available at 0 means the end.
bool HttpsRequest::queryDataAvailable (size_t& available)
{
    auto& r = *impl;

    if (r.stage != Impl::Stage::received)
        return r.fail (HttpsError::incorrectHandleState);

    for (;;)
    {
        if (r.body.readyCount() > 0 || r.body.isFinished())
        {
            available = r.body.readyCount();
            return true;
        }

        // Decoding comes before reading, because incoming may already hold body bytes and a read
        // could then wait for data that never comes.
        const auto progress = r.body.decode (r.incoming);

        if (progress == BodyProgress::broken)
            return r.fail (HttpsError::invalidServerResponse);

        if (progress == BodyProgress::made)
            continue;

        // Reached only when the decoder can do nothing more with incoming. The body decides
        // whether the close is a valid end; otherwise the reply was cut off.
        if (r.tls.hasPeerClosed())
        {
            if (r.body.finishAtPeerClose())
                continue;

            return r.fail (HttpsError::connectionError);
        }

        if (! r.readMore())
            return false;
    }
}

bool HttpsRequest::readData (void* destination, size_t maxBytes, size_t& bytesRead)
{
    bytesRead = 0;
    size_t available = 0;

    // Called for its wait and its errors; the count is not needed, as takeReady() is bounded by
    // maxBytes.
    if (! queryDataAvailable (available))
        return false;

    bytesRead = impl->body.takeReady (destination, maxBytes);
    return true;
}

void HttpsRequest::close() noexcept
{
    impl->closeAll();
}

int HttpsRequest::getLastError() const noexcept
{
    return impl->lastError;
}

bool HttpsRequest::hasMissedTotalTimeout() const noexcept
{
    return impl->missedTotalTimeout;
}

} // namespace korvalin
