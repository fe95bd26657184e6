/*
 * Carries out one blocking HTTPS exchange with a bridge over WinHTTP sessions. The post, get and
 * put helpers turn their text into UTF-8 bytes and go through httpsRequest, which opens session,
 * connection and request in turn, sends, then collects the reply piece by piece. A failed step
 * fills `error` and returns at once. The reply text is handed over before the status is judged, so
 * a caller can read the bridge's own message after a refusal such as HTTP 403.
 */
#include "engine/bridge/HttpsClient.h"

#include "engine/bridge/BridgeTrustAnchor.h"
#include "platform/net/HttpsSession.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

namespace
{
    // The byte count leaves out the terminating zero, so the body is exactly the text.
    juce::MemoryBlock utf8Bytes (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }
}

juce::String buildRequestHeaders (const juce::String& applicationKey, bool hasBody)
{
    juce::String headers ("Accept: application/json\r\n");

    // httpsPost passes an empty key, so its requests carry no key line.
    if (applicationKey.isNotEmpty())
        headers << "hue-application-key: " << applicationKey << "\r\n";

    if (hasBody)
        headers << "Content-Type: application/json\r\n";

    return headers;
}

juce::String decodeResponseBody (const juce::MemoryBlock& bytes)
{
    return textFromUtf8Bytes (bytes.getData(), bytes.getSize());
}

bool httpsRequest (const juce::String& method, const juce::String& host, const juce::String& path,
                   const juce::String& applicationKey, const juce::MemoryBlock& body,
                   juce::String& response, juce::String& error, const CancelSignal* stop)
{
    HttpsSession session (HttpsClientSettings::userAgent);

    if (! session.isOpen())
    {
        error = "WinHttpOpen failed";
        return false;
    }

    // The total comes to 4000 + 8000 + 8000 = 20000 ms; the look-up's 4000 ms are not part of that
    // sum.
    session.setTimeouts ({ HttpsClientSettings::resolveTimeoutMs, HttpsClientSettings::connectTimeoutMs,
                           HttpsClientSettings::sendTimeoutMs, HttpsClientSettings::receiveTimeoutMs,
                           HttpsClientSettings::totalTimeoutMs });
    session.setTrustAnchor (getBridgeTrustAnchor());

    HttpsConnection connection (session, host, HttpsClientSettings::port);

    if (! connection.isOpen())
    {
        error = "cannot reach bridge at " + host;

        if (connection.getHostRefusal().isNotEmpty())
            error << " (" << connection.getHostRefusal() << ")";
        return false;
    }

    HttpsRequest request (connection, method, path);

    if (! request.isOpen())
    {
        error = "WinHttpOpenRequest failed";
        return false;
    }

    // Set before send(), so that a stop also reaches the sending phase.
    request.setStopSignal (stop);
    const auto headers = buildRequestHeaders (applicationKey, body.getSize() > 0);

    // A key is read from the bridge file: a line break in it would add header lines of its own.
    const bool keyIsOneLine = ! applicationKey.containsAnyOf ("\r\n");

    // The tests run left to right: with a line break in the key nothing is sent, and the error
    // names an invalid header instead of the request's last error.
    if (! keyIsOneLine || ! request.send (headers, body.getData(), body.getSize()) || ! request.receiveResponse())
    {
        error = "request failed (WinHTTP " + juce::String (keyIsOneLine ? request.getLastError() : HttpsError::invalidHeader) + ")";
        return false;
    }

    int status = 0;

    // An unreadable status becomes 0, which lies outside 200 to 299: the call fails as "HTTP 0",
    // though the reply text is still handed over.
    if (! request.queryStatusCode (status))
        status = 0;

    juce::MemoryBlock received;
    size_t receivedSize = 0;
    size_t available = 0;
    int bodyError = HttpsError::none;

    // A body that ends early forms the reply as far as it came; only running out of time, a stop or
    // going past the size limit fails the request.
    while (request.queryDataAvailable (available) && available > 0)
    {
        // Compared by subtraction, so a huge `available` cannot wrap a sum around and slip under
        // the limit.
        if (available > HttpsClientSettings::maxReplyBytes - receivedSize)
        {
            bodyError = HttpsError::invalidServerResponse;
            break;
        }

        // The block grows by doubling, so a long reply is not copied again for every piece.
        if (receivedSize + available > received.getSize())
            received.setSize (juce::jlimit (receivedSize + available, HttpsClientSettings::maxReplyBytes, 2 * received.getSize()));

        size_t bytesRead = 0;

        if (! request.readData (static_cast<char*> (received.getData()) + receivedSize, available, bytesRead) || bytesRead == 0)
            break;

        receivedSize += bytesRead;
    }

    // A missed total time-out takes precedence over the size limit and over a stop.
    if (request.hasMissedTotalTimeout())
        bodyError = HttpsError::timeout;
    else if (request.getLastError() == HttpsError::operationCancelled)
        bodyError = HttpsError::operationCancelled;

    request.close();
    // Doubling can leave unwritten bytes at the end; they are cut off before the text is decoded.
    received.setSize (receivedSize);

    if (bodyError != HttpsError::none)
    {
        error = "request failed (WinHTTP " + juce::String (bodyError) + ")";
        return false;
    }

    response = decodeResponseBody (received);

    if (status >= 200 && status <= 299)
        return true;

    error = "HTTP " + juce::String (status);
    return false;
}

bool httpsPost (const juce::String& host, const juce::String& path, const juce::String& body,
                juce::String& response, juce::String& error, const CancelSignal* stop)
{
    return httpsRequest ("POST", host, path, {}, utf8Bytes (body), response, error, stop);
}

bool httpsGet (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               juce::String& response, juce::String& error, const CancelSignal* stop)
{
    return httpsRequest ("GET", host, path, applicationKey, {}, response, error, stop);
}

// Takes no stop signal, so only the time-outs bound how long the caller waits.
bool httpsPut (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               const juce::String& body, juce::String& error)
{
    juce::String ignoredReply;
    return httpsRequest ("PUT", host, path, applicationKey, utf8Bytes (body), ignoredReply, error);
}

} // namespace korvalin
