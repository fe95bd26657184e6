#include "platform/net/HttpsSession.h"

#include "platform/net/TcpConnection.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace korvalin
{

namespace
{
    constexpr size_t maxHeadBytes = 64 * 1024;
    constexpr size_t maxChunkLineBytes = 1024;

    bool isVisibleAscii (juce::juce_wchar c) noexcept { return c > 0x20 && c < 0x7f; }

    bool isToken (const juce::String& text)
    {
        if (text.isEmpty())
            return false;

        for (auto c : text)
            if (! isVisibleAscii (c) || juce::String ("()<>@,;:\\\"/[]?={}").containsChar (c))
                return false;

        return true;
    }

    // Letters, digits, dots, hyphens, and the colons and brackets of a numeric IPv6 address.
    bool isUsableHost (const juce::String& host)
    {
        if (host.isEmpty() || host.getNumBytesAsUTF8() > 253)
            return false;

        for (auto c : host)
            if (! (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80) && ! juce::String ("-._:[]").containsChar (c))
                return false;

        return true;
    }

    bool isUsablePath (const juce::String& path)
    {
        if (! path.startsWithChar ('/'))
            return false;

        for (auto c : path)
            if (! isVisibleAscii (c))
                return false;

        return true;
    }

    // Header lines "name: value" separated by CR LF; a lone CR or LF could start a header of its own.
    bool isUsableHeaderBlock (const std::string& block)
    {
        size_t start = 0;

        while (start < block.size())
        {
            auto end = block.find ("\r\n", start);
            if (end == std::string::npos)
                end = block.size();

            const auto line = block.substr (start, end - start);
            start = end + 2;

            if (line.empty())
                continue;

            const auto colon = line.find (':');
            if (colon == std::string::npos || colon == 0)
                return false;

            for (size_t i = 0; i < line.size(); ++i)
            {
                const auto c = static_cast<unsigned char> (line[i]);
                const bool control = (c < 0x20 && c != '\t') || c == 0x7f;

                if (control || (i < colon && (c <= 0x20 || c >= 0x7f)))
                    return false;
            }
        }

        return true;
    }

    std::string hostHeaderValue (const juce::String& host, int port)
    {
        auto value = host.toStdString();

        if (value.find (':') != std::string::npos && value.front() != '[')
            value = "[" + value + "]";

        if (port != 443)
            value += ":" + std::to_string (port);

        return value;
    }

    std::string addressForLookup (const juce::String& host)
    {
        if (host.startsWithChar ('[') && host.endsWithChar (']'))
            return host.substring (1, host.length() - 1).toStdString();

        return host.toStdString();
    }

    int errorOfTransfer (int result) noexcept
    {
        if (result == MBEDTLS_ERR_SSL_TIMEOUT)
            return HttpsError::timeout;

        return HttpsError::connectionError;
    }
}

//==================================================================================================
HttpsSession::HttpsSession (const juce::String& agent)
    : userAgent (agent)
{
    bool agentUsable = true;

    for (auto c : agent)
        if (c < 0x20 || c == 0x7f)
            agentUsable = false;

    open = agentUsable && psa_crypto_init() == PSA_SUCCESS;
}

HttpsConnection::HttpsConnection (const HttpsSession& session, const juce::String& hostText, int portNumber)
    : userAgent (session.getUserAgent()),
      timeouts (session.getTimeouts()),
      trustAnchor (session.getTrustAnchor()),
      host (hostText),
      port (portNumber)
{
    open = session.isOpen() && isUsableHost (hostText) && portNumber > 0 && portNumber < 65536;
}

//==================================================================================================
struct HttpsRequest::Impl
{
    enum class Stage { opened, sent, received, closed };
    enum class BodyMode { none, length, chunked, untilClose };
    enum class ChunkState { sizeLine, data, dataEnd, trailers };

    Impl (const HttpsConnection& connection, const juce::String& methodText, const juce::String& pathText)
        : host (connection.host),
          port (connection.port),
          userAgent (connection.userAgent.toStdString()),
          timeouts (connection.timeouts),
          trustAnchor (connection.trustAnchor.toStdString()),
          method (methodText.toStdString()),
          path (pathText.toStdString())
    {
        open = connection.open && isToken (methodText) && isUsablePath (pathText);

        mbedtls_entropy_init (&entropy);
        mbedtls_ctr_drbg_init (&ctrDrbg);
        mbedtls_x509_crt_init (&anchors);
        mbedtls_ssl_config_init (&config);
        mbedtls_ssl_init (&ssl);
    }

    ~Impl()
    {
        closeAll();
        mbedtls_ssl_free (&ssl);
        mbedtls_ssl_config_free (&config);
        mbedtls_x509_crt_free (&anchors);
        mbedtls_ctr_drbg_free (&ctrDrbg);
        mbedtls_entropy_free (&entropy);
    }

    void closeAll() noexcept
    {
        if (sessionUp)
            mbedtls_ssl_close_notify (&ssl);

        sessionUp = false;
        tcp.close();
        stage = Stage::closed;
    }

    bool fail (int error) noexcept
    {
        lastError = tcp.getFailure() == TcpConnection::Failure::cancelled ? HttpsError::operationCancelled : error;

        if (error == HttpsError::timeout && (lastWaitCutByTotal || isPastTotalTimeout()))
            missedTotalTimeout = true;

        return false;
    }

    //==============================================================================================
    using Clock = std::chrono::steady_clock;

    void startTotalTimeout() noexcept
    {
        if (timeouts.totalMs > 0)
            exchangeEnds = Clock::now() + std::chrono::milliseconds (timeouts.totalMs);
    }

    bool isPastTotalTimeout() const noexcept
    {
        return exchangeEnds.has_value() && Clock::now() >= *exchangeEnds;
    }

    // A phase's own time-out, cut to what is left of the whole exchange; a wait that was cut and
    // times out is the whole exchange's time-out.
    int limitOfPhase (int phaseMs) noexcept
    {
        lastWaitCutByTotal = false;

        if (! exchangeEnds.has_value())
            return phaseMs;

        const auto left = std::chrono::ceil<std::chrono::milliseconds> (*exchangeEnds - Clock::now()).count();

        if (left >= phaseMs)
            return phaseMs;

        lastWaitCutByTotal = true;
        return static_cast<int> (std::max<long long> (left, 0));
    }

    //==============================================================================================
    static int sendToPeer (void* context, const unsigned char* data, size_t size)
    {
        auto& self = *static_cast<Impl*> (context);

        if (self.isPastTotalTimeout())
        {
            self.lastWaitCutByTotal = true;
            return MBEDTLS_ERR_SSL_TIMEOUT;
        }

        const auto written = self.tcp.send (data, size, self.limitOfPhase (self.timeouts.sendMs));

        if (written < 0)
            return self.tcp.getFailure() == TcpConnection::Failure::timedOut ? MBEDTLS_ERR_SSL_TIMEOUT
                                                                             : MBEDTLS_ERR_NET_SEND_FAILED;
        return static_cast<int> (written);
    }

    static int receiveFromPeer (void* context, unsigned char* data, size_t size, uint32_t timeoutMs)
    {
        auto& self = *static_cast<Impl*> (context);

        // Checked before reading too: a peer that keeps bytes coming never lets a wait time out.
        if (self.isPastTotalTimeout())
        {
            self.lastWaitCutByTotal = true;
            return MBEDTLS_ERR_SSL_TIMEOUT;
        }

        const int limit = timeoutMs == 0 ? self.timeouts.receiveMs : static_cast<int> (timeoutMs);
        const auto received = self.tcp.receive (data, size, self.limitOfPhase (limit));

        if (received < 0)
            return self.tcp.getFailure() == TcpConnection::Failure::timedOut ? MBEDTLS_ERR_SSL_TIMEOUT
                                                                             : MBEDTLS_ERR_NET_RECV_FAILED;
        return static_cast<int> (received);
    }

    bool connectSecurely()
    {
        const int resolveLimit = limitOfPhase (timeouts.resolveMs);
        const bool resolveCut = lastWaitCutByTotal;
        const int connectLimit = limitOfPhase (timeouts.connectMs);
        lastWaitCutByTotal = lastWaitCutByTotal || resolveCut;

        if (! tcp.open (addressForLookup (host), port, resolveLimit, connectLimit))
        {
            switch (tcp.getFailure())
            {
                case TcpConnection::Failure::timedOut:        return fail (HttpsError::timeout);
                case TcpConnection::Failure::nameNotResolved: return fail (HttpsError::nameNotResolved);
                case TcpConnection::Failure::cancelled:       return fail (HttpsError::operationCancelled);
                case TcpConnection::Failure::none:
                case TcpConnection::Failure::cannotConnect:
                case TcpConnection::Failure::connectionLost:  break;
            }

            return fail (HttpsError::cannotConnect);
        }

        static constexpr unsigned char personalisation[] = "KorvalinHttps";

        if (mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy, personalisation, sizeof (personalisation) - 1) != 0)
            return fail (HttpsError::internalError);

        // The anchor is the only trust there is: an empty or unreadable one refuses every server.
        if (trustAnchor.empty()
            || mbedtls_x509_crt_parse (&anchors, reinterpret_cast<const unsigned char*> (trustAnchor.c_str()), trustAnchor.size() + 1) < 0
            || anchors.version == 0)
            return fail (HttpsError::secureFailure);

        if (mbedtls_ssl_config_defaults (&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            return fail (HttpsError::internalError);

        mbedtls_ssl_conf_authmode (&config, MBEDTLS_SSL_VERIFY_REQUIRED);
        mbedtls_ssl_conf_ca_chain (&config, &anchors, nullptr);
        mbedtls_ssl_conf_rng (&config, mbedtls_ctr_drbg_random, &ctrDrbg);
        mbedtls_ssl_conf_min_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_max_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_read_timeout (&config, static_cast<uint32_t> (juce::jmax (1, timeouts.receiveMs)));

        if (mbedtls_ssl_setup (&ssl, &config) != 0)
            return fail (HttpsError::internalError);

        // Servers are reached by address and name themselves by device id: the chain is verified,
        // the name in the certificate is not compared with the address.
        if (mbedtls_ssl_set_hostname (&ssl, nullptr) != 0)
            return fail (HttpsError::internalError);

        mbedtls_ssl_set_bio (&ssl, this, sendToPeer, nullptr, receiveFromPeer);

        for (;;)
        {
            const int result = mbedtls_ssl_handshake (&ssl);

            if (result == 0)
                break;

            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
                continue;

            if (result == MBEDTLS_ERR_SSL_TIMEOUT)
                return fail (HttpsError::timeout);

            if (result == MBEDTLS_ERR_NET_SEND_FAILED || result == MBEDTLS_ERR_NET_RECV_FAILED
                || result == MBEDTLS_ERR_SSL_CONN_EOF)
                return fail (HttpsError::connectionError);

            return fail (HttpsError::secureFailure);
        }

        sessionUp = true;
        return true;
    }

    bool writeAll (const std::string& bytes)
    {
        size_t offset = 0;

        while (offset < bytes.size())
        {
            const int result = mbedtls_ssl_write (&ssl, reinterpret_cast<const unsigned char*> (bytes.data()) + offset,
                                                  bytes.size() - offset);

            if (result > 0)
                offset += static_cast<size_t> (result);
            else if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE)
                return fail (errorOfTransfer (result));
        }

        return true;
    }

    // Appends the next received bytes to `raw`; false on failure. Sets peerClosed at the end of the stream.
    bool readMore()
    {
        unsigned char buffer[4096];

        for (;;)
        {
            const int result = mbedtls_ssl_read (&ssl, buffer, sizeof (buffer));

            if (result > 0)
            {
                raw.append (reinterpret_cast<const char*> (buffer), static_cast<size_t> (result));
                return true;
            }

            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
                continue;

            if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || result == MBEDTLS_ERR_SSL_CONN_EOF)
            {
                peerClosed = true;
                return true;
            }

            return fail (errorOfTransfer (result));
        }
    }

    //==============================================================================================
    void parseHead (const std::string& head)
    {
        const auto firstLineEnd = head.find ("\r\n");
        const auto statusLine = head.substr (0, firstLineEnd);

        // "HTTP/x.y NNN reason"
        if (statusLine.size() >= 12 && statusLine.compare (0, 5, "HTTP/") == 0 && statusLine[8] == ' '
            && std::isdigit (static_cast<unsigned char> (statusLine[9])) && std::isdigit (static_cast<unsigned char> (statusLine[10]))
            && std::isdigit (static_cast<unsigned char> (statusLine[11]))
            && (statusLine.size() == 12 || statusLine[12] == ' '))
        {
            status = std::stoi (statusLine.substr (9, 3));
            statusValid = true;
        }

        bool chunked = false;
        bool haveLength = false;
        uint64_t length = 0;
        size_t start = firstLineEnd == std::string::npos ? head.size() : firstLineEnd + 2;

        while (start < head.size())
        {
            auto end = head.find ("\r\n", start);
            if (end == std::string::npos)
                end = head.size();

            const juce::String line (head.substr (start, end - start));
            start = end + 2;

            const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();

            if (name.equalsIgnoreCase ("Transfer-Encoding") && value.containsIgnoreCase ("chunked"))
                chunked = true;

            if (name.equalsIgnoreCase ("Content-Length") && value.containsOnly ("0123456789") && value.length() <= 18)
            {
                haveLength = true;
                length = static_cast<uint64_t> (value.getLargeIntValue());
            }
        }

        const bool noBody = statusValid && ((status >= 100 && status < 200) || status == 204 || status == 304);

        if (noBody)
            mode = BodyMode::none;
        else if (chunked)
            mode = BodyMode::chunked;
        else if (haveLength)
            mode = BodyMode::length;
        else
            mode = BodyMode::untilClose;

        remaining = length;
        bodyFinished = mode == BodyMode::none || (mode == BodyMode::length && length == 0);
    }

    void takeIntoBody (size_t count)
    {
        ready.insert (ready.end(), raw.begin(), raw.begin() + static_cast<std::ptrdiff_t> (count));
        raw.erase (0, count);
    }

    enum class Progress { made, needMore, broken };

    // Moves decoded body bytes from `raw` into `ready`, following the transfer coding.
    Progress decode()
    {
        switch (mode)
        {
            case BodyMode::none:
                bodyFinished = true;
                return Progress::made;

            case BodyMode::untilClose:
                if (raw.empty())
                    return Progress::needMore;

                takeIntoBody (raw.size());
                return Progress::made;

            case BodyMode::length:
            {
                if (raw.empty())
                    return Progress::needMore;

                const auto count = static_cast<size_t> (std::min<uint64_t> (remaining, raw.size()));
                takeIntoBody (count);
                remaining -= count;
                bodyFinished = remaining == 0;
                return Progress::made;
            }

            case BodyMode::chunked:
                return decodeChunked();
        }

        return Progress::broken;
    }

    Progress decodeChunked()
    {
        switch (chunkState)
        {
            case ChunkState::sizeLine:
            {
                const auto end = raw.find ("\r\n");

                if (end == std::string::npos)
                    return raw.size() > maxChunkLineBytes ? Progress::broken : Progress::needMore;

                const auto digits = juce::String (raw.substr (0, end)).upToFirstOccurrenceOf (";", false, false).trim();
                raw.erase (0, end + 2);

                if (digits.isEmpty() || digits.length() > 15 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
                    return Progress::broken;

                remaining = static_cast<uint64_t> (digits.getHexValue64());
                chunkState = remaining == 0 ? ChunkState::trailers : ChunkState::data;
                return Progress::made;
            }

            case ChunkState::data:
            {
                if (raw.empty())
                    return Progress::needMore;

                const auto count = static_cast<size_t> (std::min<uint64_t> (remaining, raw.size()));
                takeIntoBody (count);
                remaining -= count;

                if (remaining == 0)
                    chunkState = ChunkState::dataEnd;

                return Progress::made;
            }

            case ChunkState::dataEnd:
                if (raw.size() < 2)
                    return Progress::needMore;

                if (raw.compare (0, 2, "\r\n") != 0)
                    return Progress::broken;

                raw.erase (0, 2);
                chunkState = ChunkState::sizeLine;
                return Progress::made;

            case ChunkState::trailers:
            {
                const auto end = raw.find ("\r\n");

                if (end == std::string::npos)
                    return raw.size() > maxChunkLineBytes ? Progress::broken : Progress::needMore;

                raw.erase (0, end + 2);

                if (end == 0)
                    bodyFinished = true;

                return Progress::made;
            }
        }

        return Progress::broken;
    }

    size_t readyCount() const noexcept { return ready.size() - readyOffset; }

    //==============================================================================================
    juce::String host;
    int port = 0;
    std::string userAgent;
    HttpsTimeouts timeouts;
    std::string trustAnchor;
    std::string method;
    std::string path;
    bool open = false;
    Stage stage = Stage::opened;
    int lastError = HttpsError::none;
    std::optional<Clock::time_point> exchangeEnds;
    bool missedTotalTimeout = false;
    bool lastWaitCutByTotal = false;

    TcpConnection tcp;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_x509_crt anchors;
    mbedtls_ssl_config config;
    mbedtls_ssl_context ssl;
    bool sessionUp = false;

    std::string raw;
    bool peerClosed = false;
    int status = 0;
    bool statusValid = false;
    BodyMode mode = BodyMode::untilClose;
    ChunkState chunkState = ChunkState::sizeLine;
    uint64_t remaining = 0;
    bool bodyFinished = false;
    std::vector<uint8_t> ready;
    size_t readyOffset = 0;
};

//==================================================================================================
HttpsRequest::HttpsRequest (const HttpsConnection& connection, const juce::String& method, const juce::String& path)
    : impl (std::make_unique<Impl> (connection, method, path))
{
}

HttpsRequest::~HttpsRequest() = default;

bool HttpsRequest::isOpen() const noexcept
{
    return impl->open;
}

void HttpsRequest::setStopSignal (const CancelSignal* stop) noexcept
{
    impl->tcp.setStopSignal (stop);
}

bool HttpsRequest::send (const juce::String& headerBlock, const void* body, size_t bodyLength)
{
    auto& r = *impl;

    if (! r.open || r.stage != Impl::Stage::opened)
        return r.fail (HttpsError::incorrectHandleState);

    auto headers = headerBlock.toStdString();

    if (! isUsableHeaderBlock (headers))
        return r.fail (HttpsError::invalidHeader);

    if (! headers.empty() && headers.compare (headers.size() - std::min<size_t> (2, headers.size()), 2, "\r\n") != 0)
        headers += "\r\n";

    std::string request = r.method + " " + r.path + " HTTP/1.1\r\n"
                        + "Host: " + hostHeaderValue (r.host, r.port) + "\r\n";

    if (! r.userAgent.empty())
        request += "User-Agent: " + r.userAgent + "\r\n";

    request += headers;

    if (bodyLength > 0 || r.method == "POST" || r.method == "PUT")
        request += "Content-Length: " + std::to_string (bodyLength) + "\r\n";

    request += "Connection: close\r\n\r\n";

    if (bodyLength > 0 && body != nullptr)
        request.append (static_cast<const char*> (body), bodyLength);

    r.stage = Impl::Stage::sent;
    r.startTotalTimeout();

    if (! r.connectSecurely())
        return false;

    return r.writeAll (request);
}

bool HttpsRequest::receiveResponse()
{
    auto& r = *impl;

    if (r.stage != Impl::Stage::sent || ! r.sessionUp)
        return r.fail (HttpsError::incorrectHandleState);

    size_t headEnd = std::string::npos;

    while ((headEnd = r.raw.find ("\r\n\r\n")) == std::string::npos)
    {
        if (r.raw.size() > maxHeadBytes)
            return r.fail (HttpsError::invalidServerResponse);

        if (r.peerClosed)
            return r.fail (HttpsError::invalidServerResponse);

        if (! r.readMore())
            return false;
    }

    r.parseHead (r.raw.substr (0, headEnd));
    r.raw.erase (0, headEnd + 4);
    r.stage = Impl::Stage::received;
    return true;
}

bool HttpsRequest::queryStatusCode (int& status) const noexcept
{
    if (impl->stage != Impl::Stage::received || ! impl->statusValid)
        return false;

    status = impl->status;
    return true;
}

bool HttpsRequest::queryDataAvailable (size_t& available)
{
    auto& r = *impl;

    if (r.stage != Impl::Stage::received)
        return r.fail (HttpsError::incorrectHandleState);

    for (;;)
    {
        if (r.readyCount() > 0 || r.bodyFinished)
        {
            available = r.readyCount();
            return true;
        }

        // Everything handed out so far can go before more arrives.
        r.ready.clear();
        r.readyOffset = 0;

        const auto progress = r.decode();

        if (progress == Impl::Progress::broken)
            return r.fail (HttpsError::invalidServerResponse);

        if (progress == Impl::Progress::made)
            continue;

        if (r.peerClosed)
        {
            if (r.mode == Impl::BodyMode::untilClose)
            {
                r.bodyFinished = true;
                continue;
            }

            return r.fail (HttpsError::connectionError);
        }

        if (! r.readMore())
            return false;
    }
}

bool HttpsRequest::readData (void* destination, size_t maxBytes, size_t& bytesRead)
{
    auto& r = *impl;
    bytesRead = 0;

    size_t available = 0;

    if (! queryDataAvailable (available))
        return false;

    const auto count = std::min (available, maxBytes);

    if (count > 0)
    {
        std::memcpy (destination, r.ready.data() + r.readyOffset, count);
        r.readyOffset += count;
    }

    bytesRead = count;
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
