/*
 * Performs one blocking HTTPS exchange with a bridge per call and reports it as a bool, a reply
 * text and an error text. The POST, GET and PUT wrappers go through httpsRequest, which opens
 * session, connection and request in that order, sends, collects the reply and closes them in
 * reverse. No state is kept between calls. Reply bytes are repaired into valid UTF-8 before the
 * caller sees them, and a status outside 200 to 299 counts as failure although its reply is still
 * handed over.
 */
#include "HttpsClient.h"

#include "BridgeTrustAnchor.h"
#include "platform/HttpsSession.h"

namespace korvalin
{

namespace
{
    constexpr int invalidHeaderError = 12153;  // the platform's number for a malformed header

    juce::MemoryBlock utf8Bytes (const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the zero is not sent as part of a
        // body.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Length of the valid UTF-8 sequence starting at data[0], or 0 when it is not one.
    size_t validSequenceLength (const uint8_t* data, size_t available) noexcept
    {
        // Read before any length check, so the caller must offer at least one byte.
        const auto lead = data[0];
        size_t length = 0;
        uint32_t codePoint = 0;

        if (lead < 0x80)        return 1;
        // Leads 0xc0 and 0xc1 are left out because they could only encode values below 0x80; a
        // two-byte sequence therefore needs no overlong test below.
        if (lead >= 0xc2 && lead <= 0xdf) { length = 2; codePoint = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; codePoint = lead & 0x0fu; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; codePoint = lead & 0x07u; }
        else return 0;

        if (available < length)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            if ((data[i] & 0xc0) != 0x80)
                return 0;

            // Each continuation byte adds six bits: 0xe2 0x82 0xac goes from 0x2 to 0x82 to
            // 0x20ac.
            codePoint = (codePoint << 6) | (data[i] & 0x3fu);
        }

        // Overlong means a shorter sequence would do: 0xe0 0x80 0x80 decodes to 0, below 0x800,
        // and is refused.
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        return (overlong || surrogate || codePoint > 0x10ffff) ? 0 : length;
    }
}

juce::String buildRequestHeaders (const juce::String& applicationKey, bool hasBody)
{
    juce::String headers ("Accept: application/json\r\n");

    if (applicationKey.isNotEmpty())
        headers << "hue-application-key: " << applicationKey << "\r\n";

    if (hasBody)
        headers << "Content-Type: application/json\r\n";

    return headers;
}

juce::String decodeResponseBody (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    juce::MemoryOutputStream text (size + 1);

    // A zero byte ends the text, even with more bytes behind it.
    for (size_t i = 0; i < size && data[i] != 0;)
    {
        const auto length = validSequenceLength (data + i, size - i);

        if (length == 0)
        {
            text.write ("\xef\xbf\xbd", 3);  // U+FFFD, as the platform's converter does
            // Only the bad byte is skipped, so the next one gets its own chance: 0xe2 0x41 becomes
            // U+FFFD followed by "A".
            ++i;
            continue;
        }

        text.write (data + i, length);
        i += length;
    }

    return text.toUTF8();
}

bool httpsRequest (const juce::String& method, const juce::String& host, const juce::String& path,
                   const juce::String& applicationKey, const juce::MemoryBlock& body,
                   juce::String& response, juce::String& error)
{
    HttpsSession session (HttpsClientSettings::userAgent);

    if (! session.isOpen())
    {
        error = "WinHttpOpen failed";
        return false;
    }

    session.setTimeouts ({ HttpsClientSettings::resolveTimeoutMs, HttpsClientSettings::connectTimeoutMs,
                           HttpsClientSettings::sendTimeoutMs, HttpsClientSettings::receiveTimeoutMs });
    session.setTrustAnchor (getBridgeTrustAnchor());

    HttpsConnection connection (session, host, HttpsClientSettings::port);

    if (! connection.isOpen())
    {
        error = "cannot reach bridge at " + host;
        session.close();
        return false;
    }

    HttpsRequest request (connection, method, path);

    if (! request.isOpen())
    {
        error = "WinHttpOpenRequest failed";
        connection.close();
        session.close();
        return false;
    }

    const auto headers = buildRequestHeaders (applicationKey, body.getSize() > 0);

    // A key is read from the bridge file: a line break in it would add header lines of its own.
    const bool keyIsOneLine = ! applicationKey.containsAnyOf ("\r\n");

    if (! keyIsOneLine || ! request.send (headers, body.getData(), body.getSize()) || ! request.receiveResponse())
    {
        // A refused key is never sent, so the request has no error number of its own and the fixed
        // one stands in.
        error = "request failed (WinHTTP " + juce::String (keyIsOneLine ? request.getLastError() : invalidHeaderError) + ")";
        request.close();
        connection.close();
        session.close();
        return false;
    }

    int status = 0;

    // An unreadable status becomes 0, which falls outside the success range and is reported as
    // "HTTP 0".
    if (! request.queryStatusCode (status))
        status = 0;

    juce::MemoryBlock received;
    size_t available = 0;

    while (request.queryDataAvailable (available) && available > 0)
    {
        juce::HeapBlock<char> piece (available);
        size_t bytesRead = 0;

        if (! request.readData (piece.get(), available, bytesRead) || bytesRead == 0)
            break;

        received.append (piece.get(), bytesRead);
    }

    request.close();
    connection.close();
    session.close();

    // Filled before the status is judged, so a caller can read the bridge's own explanation of an
    // HTTP error; the earlier returns leave it untouched.
    response = decodeResponseBody (received);

    if (status >= 200 && status <= 299)
        return true;

    error = "HTTP " + juce::String (status);
    return false;
}

bool httpsPost (const juce::String& host, const juce::String& path, const juce::String& body,
                juce::String& response, juce::String& error)
{
    return httpsRequest ("POST", host, path, {}, utf8Bytes (body), response, error);
}

bool httpsGet (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               juce::String& response, juce::String& error)
{
    return httpsRequest ("GET", host, path, applicationKey, {}, response, error);
}

bool httpsPut (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               const juce::String& body, juce::String& error)
{
    juce::String ignoredReply;
    return httpsRequest ("PUT", host, path, applicationKey, utf8Bytes (body), ignoredReply, error);
}

} // namespace korvalin
