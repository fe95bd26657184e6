/*
 * Runs a small TLS server for tests on a single background thread. run() takes connections one
 * after another and gives each to the raw peer, if one is set, or to serve(), which shakes hands,
 * reads one request, records it, writes the responder's reply and closes. Tests may swap the
 * responder, raw peer and pacing while the thread runs, so these and the recorded exchanges are
 * touched under `lock` and copied out before a callback is run. Clearing `running` ends the accept
 * loop and the receive wait, which lets stop() join the thread.
 */
#include "FakeHttpsServer.h"
#include "SocketWriting.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace korvalin::test
{

namespace
{
    constexpr int ioTimeoutMs = 5000;
    constexpr size_t maxHeadBytes = 64 * 1024;

    // The context mbedTLS passes back to the two callbacks below. It holds only references, so it
    // has to live as long as the TLS context that uses it; serve() keeps both on its stack.
    struct SocketIo
    {
        juce::StreamingSocket& socket;
        const std::atomic<bool>& running;
    };

    int sendToClient (void* context, const unsigned char* data, size_t size)
    {
        auto& io = *static_cast<SocketIo*> (context);
        // Nothing written is turned into an error code, so that mbedTLS gives up on the connection
        // and does not count it as progress.
        const auto written = writeAllToSocket (io.socket, data, size, io.running, ioTimeoutMs);
        return written == 0 ? MBEDTLS_ERR_NET_SEND_FAILED : static_cast<int> (written);
    }

    // Waits in short slices so that stopping the server is not held up by a silent client.
    int receiveFromClient (void* context, unsigned char* data, size_t size, uint32_t timeoutMs)
    {
        auto& io = *static_cast<SocketIo*> (context);
        // A timeout of 0 would mean waiting without limit to mbedTLS; here it becomes ioTimeoutMs,
        // so a wait is always bounded.
        const auto deadline = juce::Time::getMillisecondCounter() + (timeoutMs == 0 ? static_cast<uint32_t> (ioTimeoutMs) : timeoutMs);

        while (io.running)
        {
            const int ready = io.socket.waitUntilReady (true, 20);

            if (ready < 0)
                return MBEDTLS_ERR_NET_RECV_FAILED;

            if (ready > 0)
            {
                // The non-blocking read takes what has arrived, up to `size`. A result of 0 is
                // passed on unchanged, since mbedTLS reads it as the end of the connection.
                const int received = io.socket.read (data, static_cast<int> (size), false);
                return received < 0 ? MBEDTLS_ERR_NET_RECV_FAILED : received;
            }

            if (juce::Time::getMillisecondCounter() >= deadline)
                return MBEDTLS_ERR_SSL_TIMEOUT;
        }

        // Reached only once `running` is false; the error makes the handshake or read in progress
        // fail, so serve() returns and stop() can join.
        return MBEDTLS_ERR_NET_RECV_FAILED;
    }
}

//==================================================================================================
juce::String HttpExchange::getHeader (const juce::String& name) const
{
    // Only the first colon separates name from value, so a line "X: a:b" yields "a:b".
    for (const auto& line : juce::StringArray::fromLines (headerBlock))
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    return {};
}

// Tells a header with an empty value from one that is absent, which getHeader() reports alike.
bool HttpExchange::hasHeader (const juce::String& name) const
{
    for (const auto& line : juce::StringArray::fromLines (headerBlock))
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            return true;

    return false;
}

//==================================================================================================
struct FakeHttpsServer::Tls
{
    explicit Tls (const TestCertificateAuthority::Issued& credentials)
    {
        mbedtls_entropy_init (&entropy);
        mbedtls_ctr_drbg_init (&ctrDrbg);
        mbedtls_x509_crt_init (&certificate);
        mbedtls_pk_init (&key);
        mbedtls_ssl_config_init (&config);

        static constexpr unsigned char personalisation[] = "KorvalinFakeHttps";
        const auto certificatePem = credentials.certificatePem.toStdString();
        const auto keyPem = credentials.privateKeyPem.toStdString();

        // The order matters: the generator must be seeded before the key is parsed, because
        // parsing draws random numbers from it, and the chain stops at the first failure. The PEM
        // lengths include the terminating null (size() + 1), which mbedTLS needs to recognise PEM
        // text.
        if (psa_crypto_init() != PSA_SUCCESS
            || mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy, personalisation, sizeof (personalisation) - 1) != 0
            || mbedtls_x509_crt_parse (&certificate, reinterpret_cast<const unsigned char*> (certificatePem.c_str()), certificatePem.size() + 1) != 0
            || mbedtls_pk_parse_key (&key, reinterpret_cast<const unsigned char*> (keyPem.c_str()), keyPem.size() + 1,
                                     nullptr, 0, mbedtls_ctr_drbg_random, &ctrDrbg) != 0
            || mbedtls_ssl_config_defaults (&config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            throw std::runtime_error ("fake HTTPS server: TLS set-up failed");

        mbedtls_ssl_conf_rng (&config, mbedtls_ctr_drbg_random, &ctrDrbg);
        // Equal lower and upper bounds pin each session to TLS 1.2.
        mbedtls_ssl_conf_min_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_max_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        // mbedTLS hands this value to receiveFromClient() as its timeoutMs, so it limits each
        // single wait, not the whole request.
        mbedtls_ssl_conf_read_timeout (&config, ioTimeoutMs);

        // The configuration stores pointers to the certificate and key and copies neither, so both
        // must outlive it.
        if (mbedtls_ssl_conf_own_cert (&config, &certificate, &key) != 0)
            throw std::runtime_error ("fake HTTPS server: certificate rejected");
    }

    ~Tls()
    {
        // Freed in reverse order of initialisation, as the configuration points to the key,
        // certificate and generator, and the generator to the entropy source.
        mbedtls_ssl_config_free (&config);
        mbedtls_pk_free (&key);
        mbedtls_x509_crt_free (&certificate);
        mbedtls_ctr_drbg_free (&ctrDrbg);
        mbedtls_entropy_free (&entropy);
    }

    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_x509_crt certificate;
    mbedtls_pk_context key;
    mbedtls_ssl_config config;
};

//==================================================================================================
FakeHttpsServer::FakeHttpsServer (const TestCertificateAuthority::Issued& credentials, Responder initialResponder)
    : tls (std::make_unique<Tls> (credentials)),
      responder (std::move (initialResponder))
{
    // A client that gave up closes its end first; writing to it must fail, not end the test process.
    std::signal (SIGPIPE, SIG_IGN);
}

FakeHttpsServer::~FakeHttpsServer()
{
    stop();
}

bool FakeHttpsServer::start (int port, const juce::String& address)
{
    // A thread still running must be joined first: assigning to a joinable std::thread would
    // terminate the process.
    stop();

    if (! listener.createListener (port, address))
        return false;

    // Asked of the listener because `port` may be 0, in which case the system picks the number.
    boundPort = listener.getBoundPort();
    // Must be set before the thread starts, or run() could find it false and leave at once.
    running = true;
    thread = std::thread ([this] { run(); });
    return true;
}

// The listener is closed only after the join, because run() uses it until then. The join also
// waits for a responder call in progress to return.
void FakeHttpsServer::stop()
{
    running = false;

    if (thread.joinable())
        thread.join();

    listener.close();
}

// Applies to requests answered from now on; serve() may still be running a copy of the old
// responder.
void FakeHttpsServer::setResponder (Responder newResponder)
{
    const std::lock_guard<std::mutex> guard (lock);
    responder = std::move (newResponder);
}

void FakeHttpsServer::setRawPeer (RawPeer peer)
{
    const std::lock_guard<std::mutex> guard (lock);
    rawPeer = std::move (peer);
}

void FakeHttpsServer::setReplyPacing (size_t pieceBytes, int intervalMs)
{
    const std::lock_guard<std::mutex> guard (lock);
    pacing = { pieceBytes, intervalMs };
}

std::vector<HttpExchange> FakeHttpsServer::getExchanges() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return exchanges;
}

void FakeHttpsServer::clearExchanges()
{
    const std::lock_guard<std::mutex> guard (lock);
    exchanges.clear();
}

std::string FakeHttpsServer::makeResponse (int status, const std::string& body, const std::string& contentType)
{
    return "HTTP/1.1 " + std::to_string (status) + " Fake\r\n"
         + "Content-Type: " + contentType + "\r\n"
         + "Content-Length: " + std::to_string (body.size()) + "\r\n"
         + "Connection: close\r\n\r\n" + body;
}

void FakeHttpsServer::run()
{
    while (running)
    {
        // The short wait lets the loop look at `running` about every 20 ms when no client comes.
        if (listener.waitUntilReady (true, 20) <= 0)
            continue;

        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            continue;

        // A copy is called, so that a peer that runs for long does not hold the lock and block the
        // setters.
        RawPeer peer;
        {
            const std::lock_guard<std::mutex> guard (lock);
            peer = rawPeer;
        }

        if (peer)
            peer (*client, running);
        else
            serve (*client);

        ++finishedConnections;
    }
}

void FakeHttpsServer::serve (juce::StreamingSocket& client)
{
    SocketIo io { client, running };
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init (&ssl);

    // Each way out of serve() must go through this, since mbedtls_ssl_free() is not called
    // anywhere else.
    auto finish = [&]
    {
        mbedtls_ssl_free (&ssl);
        client.close();
    };

    if (mbedtls_ssl_setup (&ssl, &tls->config) != 0)
        return finish();

    mbedtls_ssl_set_bio (&ssl, &io, sendToClient, nullptr, receiveFromClient);

    int result = 0;
    while ((result = mbedtls_ssl_handshake (&ssl)) == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) {}

    if (result != 0)
    {
        ++failedHandshakes;
        return finish();
    }

    // Head first, then as many body bytes as Content-Length announces.
    std::string received;
    size_t headEnd = std::string::npos;
    unsigned char buffer[4096];

    auto readMore = [&]
    {
        const int count = mbedtls_ssl_read (&ssl, buffer, sizeof (buffer));

        if (count <= 0)
            return false;

        received.append (reinterpret_cast<const char*> (buffer), static_cast<size_t> (count));
        return true;
    };

    // The search covers all received bytes again because the blank line may be split between two
    // reads. The limit is checked before a read, so the buffer can pass it by up to 4096 bytes. A
    // client that stops early gets no reply and leaves no record.
    while ((headEnd = received.find ("\r\n\r\n")) == std::string::npos)
        if (received.size() > maxHeadBytes || ! readMore())
            return finish();

    HttpExchange exchange;
    // Keeps the last header line's CR LF. For "GET /a HTTP/1.1", "Host: h" and a blank line,
    // headEnd is 24, the head is 26 bytes, and 28 are erased below.
    const juce::String head (received.substr (0, headEnd + 2));
    const auto requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
    exchange.method = requestLine.upToFirstOccurrenceOf (" ", false, false);
    exchange.path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
    exchange.headerBlock = head.fromFirstOccurrenceOf ("\r\n", false, false);

    // Without a Content-Length this is 0 and the body stays empty.
    const auto bodyLength = static_cast<size_t> (exchange.getHeader ("Content-Length").getLargeIntValue());
    received.erase (0, headEnd + 4);

    while (received.size() < bodyLength)
        if (! readMore())
            return finish();

    exchange.body.append (received.data(), bodyLength);

    Responder respond;
    ReplyPacing replyPacing;
    {
        // The request is recorded before the responder runs, so it is already in getExchanges()
        // when the client sees the reply. The responder is then called without the lock and may
        // itself use the server's setters and getters.
        const std::lock_guard<std::mutex> guard (lock);
        exchanges.push_back (exchange);
        respond = responder;
        replyPacing = pacing;
    }

    const auto reply = respond ? respond (exchange) : makeResponse (404, "");

    writePacedReply (reply, replyPacing, running, [this, &ssl] (const char* bytes, size_t count)
    {
        // mbedTLS may take fewer bytes than offered, so the actual count goes back to the caller;
        // a negative error code adds nothing to the total.
        const int written = mbedtls_ssl_write (&ssl, reinterpret_cast<const unsigned char*> (bytes), count);
        repliedBytes += written > 0 ? static_cast<size_t> (written) : 0;
        return written;
    });

    // Tells the client that the reply ended on purpose and was not cut off; it needs the TLS
    // context, which finish() frees.
    mbedtls_ssl_close_notify (&ssl);
    finish();
}

} // namespace korvalin::test
