/*
 * Plays the server end of a pre-shared-key DTLS 1.2 connection for one client at a time and
 * records what the client sends. start() binds the socket, prepares a Session and hands both to a
 * thread, which feeds each received datagram to Mbed TLS through a one-datagram inbox. Decrypted
 * packets and event counters are the state shared with the test: the thread changes them under the
 * lock and then wakes the waiting methods. The counters and packets carry over a restart, so waits
 * compare against running totals.
 */
#include "FakeDtlsServer.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/ssl_cookie.h>
#include <mbedtls/timing.h>
#include <psa/crypto.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace korvalin::test
{

namespace
{
    // The library reads this list up to the zero that ends it.
    constexpr int pskCipherSuites[] = { MBEDTLS_TLS_PSK_WITH_AES_128_GCM_SHA256, 0 };
}

// Everything the server thread touches while it runs; set up anew by each start.
struct FakeDtlsServer::Session
{
    // Initialising every context here lets the destructor free them all, even when configure()
    // throws half way.
    Session()
    {
        mbedtls_entropy_init (&entropy);
        mbedtls_ctr_drbg_init (&ctrDrbg);
        mbedtls_ssl_config_init (&config);
        mbedtls_ssl_cookie_init (&cookies);
        mbedtls_ssl_init (&ssl);
    }

    // The SSL context refers to the configuration, which in turn refers to the cookie and random
    // contexts, so users are freed before what they use.
    ~Session()
    {
        mbedtls_ssl_free (&ssl);
        mbedtls_ssl_cookie_free (&cookies);
        mbedtls_ssl_config_free (&config);
        mbedtls_ctr_drbg_free (&ctrDrbg);
        mbedtls_entropy_free (&entropy);
    }

    // Needs the identity and key to be set already. The order matters inside too: the random
    // generator is seeded before the cookie set-up draws on it, and the configuration is complete
    // before the SSL context is set up from it.
    void configure (juce::DatagramSocket& datagramSocket)
    {
        socket = &datagramSocket;
        static constexpr unsigned char personalisation[] = "KorvalinFakeDtls";

        if (psa_crypto_init() != PSA_SUCCESS
            || mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy, personalisation, sizeof (personalisation) - 1) != 0
            || mbedtls_ssl_config_defaults (&config, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_DATAGRAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            throw std::runtime_error ("fake DTLS server: set-up failed");

        mbedtls_ssl_conf_rng (&config, mbedtls_ctr_drbg_random, &ctrDrbg);
        mbedtls_ssl_conf_ciphersuites (&config, pskCipherSuites);
        mbedtls_ssl_conf_min_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_max_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);

        if (mbedtls_ssl_conf_psk (&config, static_cast<const unsigned char*> (key.getData()), key.getSize(),
                                  reinterpret_cast<const unsigned char*> (identity.toRawUTF8()), identity.getNumBytesAsUTF8()) != 0
            || mbedtls_ssl_cookie_setup (&cookies, mbedtls_ctr_drbg_random, &ctrDrbg) != 0)
            throw std::runtime_error ("fake DTLS server: key or cookie set-up failed");

        // With cookies on, a client must echo a value sent to its address before the server goes
        // on with the handshake.
        mbedtls_ssl_conf_dtls_cookies (&config, mbedtls_ssl_cookie_write, mbedtls_ssl_cookie_check, &cookies);

        if (mbedtls_ssl_setup (&ssl, &config) != 0)
            throw std::runtime_error ("fake DTLS server: session set-up failed");

        // DTLS runs over a transport that may lose datagrams, so the library needs a timer to know
        // when to resend a handshake flight.
        mbedtls_ssl_set_timer_cb (&ssl, &timer, mbedtls_timing_set_delay, mbedtls_timing_get_delay);
        mbedtls_ssl_set_bio (&ssl, this, sendDatagram, receiveDatagram, nullptr);
    }

    // A fresh session for the current peer; the cookie is bound to its address and port.
    void resetFor (const juce::String& ip, int port)
    {
        // The reset also clears the client's transport id, so the id has to be set again after it,
        // before the next handshake step.
        mbedtls_ssl_session_reset (&ssl);
        peerIp = ip;
        peerPort = port;
        const auto transportId = (ip + ":" + juce::String (port)).toStdString();
        mbedtls_ssl_set_client_transport_id (&ssl, reinterpret_cast<const unsigned char*> (transportId.data()), transportId.size());
        established = false;
        hasPeer = true;
    }

    // After this, the next datagram starts a new handshake, even when it comes from the same
    // address and port.
    void forgetPeer()
    {
        mbedtls_ssl_session_reset (&ssl);
        hasPeer = false;
        established = false;
    }

    static int sendDatagram (void* context, const unsigned char* data, size_t size)
    {
        auto& self = *static_cast<Session*> (context);
        const int written = self.socket->write (self.peerIp, self.peerPort, data, static_cast<int> (size));
        return written < 0 ? MBEDTLS_ERR_NET_SEND_FAILED : written;
    }

    // Never blocks: an empty inbox reports "want read", which returns control to the server loop
    // to wait on the socket.
    static int receiveDatagram (void* context, unsigned char* data, size_t size)
    {
        auto& self = *static_cast<Session*> (context);

        if (self.inbox.isEmpty())
            return MBEDTLS_ERR_SSL_WANT_READ;

        const auto count = std::min (size, self.inbox.getSize());
        std::memcpy (data, self.inbox.getData(), count);
        // Emptied in one go because a datagram is delivered whole or not at all; a second call
        // must not see the same bytes again.
        self.inbox.reset();
        return static_cast<int> (count);
    }

    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_ssl_config config;
    mbedtls_ssl_cookie_ctx cookies;
    mbedtls_ssl_context ssl;
    mbedtls_timing_delay_context timer {};

    // Borrowed from the server, which destroys the session before the socket.
    juce::DatagramSocket* socket = nullptr;
    juce::String identity;
    juce::MemoryBlock key;
    juce::MemoryBlock inbox;
    juce::String peerIp;
    int peerPort = 0;
    bool hasPeer = false;
    bool established = false;
};

//==================================================================================================
FakeDtlsServer::FakeDtlsServer() = default;

FakeDtlsServer::~FakeDtlsServer()
{
    stop();
}

// Takes effect at the next start(), which copies both values into the new session.
void FakeDtlsServer::setCredentials (const juce::String& newIdentity, const juce::MemoryBlock& newKey)
{
    identity = newIdentity;
    key = newKey;
}

bool FakeDtlsServer::start (int port, const juce::String& address)
{
    // Ends an earlier run first, so a restart can bind the same port again.
    stop();

    socket = std::make_unique<juce::DatagramSocket> (false);

    if (! socket->bindToPort (port, address))
    {
        socket.reset();
        return false;
    }

    session = std::make_unique<Session>();
    session->identity = identity;
    session->key = key;
    session->configure (*socket);

    // Set before the thread exists, as its loop would otherwise see false and end at once.
    running = true;
    thread = std::thread ([this] { run(); });
    return true;
}

// The thread uses the session and socket without a lock, so it is joined before either goes away.
// Calling this without a running server does nothing harmful, but the packet callback must not
// call it, since the thread would be joining itself.
void FakeDtlsServer::stop()
{
    running = false;

    if (thread.joinable())
        thread.join();

    session.reset();
    socket.reset();
}

// The callback runs on the server thread. One already copied for a packet may still be running
// when this returns.
void FakeDtlsServer::setPacketCallback (std::function<void (const juce::MemoryBlock&)> callback)
{
    const std::lock_guard<std::mutex> guard (lock);
    packetCallback = std::move (callback);
}

std::vector<juce::MemoryBlock> FakeDtlsServer::getPackets() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return packets;
}

void FakeDtlsServer::clearPackets()
{
    const std::lock_guard<std::mutex> guard (lock);
    packets.clear();
}

// The condition runs with the lock held, so it reads the members directly; calling one of the
// locking getters from it would lock the same mutex twice. Returns the condition's value at the
// end, false after a timeout.
bool FakeDtlsServer::waitUntil (const std::function<bool()>& condition, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), condition);
}

bool FakeDtlsServer::waitForPackets (size_t count, int timeoutMs) const
{
    return waitUntil ([&] { return packets.size() >= count; }, timeoutMs);
}

bool FakeDtlsServer::waitForHandshakes (int count, int timeoutMs) const
{
    return waitUntil ([&] { return handshakes >= count; }, timeoutMs);
}

bool FakeDtlsServer::waitForCloseNotifies (int count, int timeoutMs) const
{
    return waitUntil ([&] { return closeNotifies >= count; }, timeoutMs);
}

// Counts only datagrams that arrived while the server was silent.
bool FakeDtlsServer::waitForDatagrams (int count, int timeoutMs) const
{
    return waitUntil ([&] { return static_cast<int> (silentRecordTypes.size()) >= count; }, timeoutMs);
}

int FakeDtlsServer::getHandshakeCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return handshakes;
}

int FakeDtlsServer::getFailedHandshakeCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return failedHandshakes;
}

int FakeDtlsServer::getCloseNotifyCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return closeNotifies;
}

// Asks the server thread to end the session, because only that thread may touch the SSL context.
// True means an established session was ended; false means there was none or the thread did not
// answer in time.
bool FakeDtlsServer::endSession (Ending ending, int timeoutMs)
{
    int ended = 0, done = 0;

    {
        // Taken before the request is posted, so an answer that comes at once still counts as new.
        const std::lock_guard<std::mutex> guard (lock);
        ended = sessionsEnded;
        done = endingsDone;
    }

    // Shifted by one so that zero can mean that nothing is requested.
    endingRequest = 1 + static_cast<int> (ending);
    waitUntil ([&] { return endingsDone > done; }, timeoutMs);

    const std::lock_guard<std::mutex> guard (lock);
    return sessionsEnded > ended;
}

std::vector<int> FakeDtlsServer::getSilentRecordTypes() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return silentRecordTypes;
}

void FakeDtlsServer::run()
{
    auto& s = *session;
    unsigned char buffer[16384];

    auto record = [this] (auto&& change)
    {
        {
            // The lock is released before the waiters are woken, so they can take it straight
            // away.
            const std::lock_guard<std::mutex> guard (lock);
            change();
        }
        changed.notify_all();
    };

    // Feeds whatever is in the inbox to the session: handshake first, then application records.
    auto drive = [&]
    {
        if (! s.established)
        {
            const int result = mbedtls_ssl_handshake (&s.ssl);

            if (result == MBEDTLS_ERR_SSL_HELLO_VERIFY_REQUIRED)
            {
                // The client's first hello carries no cookie, and the library has just replied
                // with one. The session must be reset before it can take the second hello, which
                // brings the cookie back; the peer is kept for it.
                s.resetFor (s.peerIp, s.peerPort);
                return;
            }

            if (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE)
                return;

            if (result != 0)
            {
                record ([this] { ++failedHandshakes; });
                s.forgetPeer();
                return;
            }

            // Goes on to the read loop, since application records may already be waiting behind
            // the end of the handshake.
            s.established = true;
            record ([this] { ++handshakes; });
        }

        // One datagram can hold several records, so reading goes on until the library asks for
        // more input.
        for (;;)
        {
            const int result = mbedtls_ssl_read (&s.ssl, buffer, sizeof (buffer));

            if (result > 0)
            {
                juce::MemoryBlock packet (buffer, static_cast<size_t> (result));
                std::function<void (const juce::MemoryBlock&)> callback;
                // The callback is copied under the lock but called outside it, so it may use the
                // locking getters.
                record ([&] { packets.push_back (packet); callback = packetCallback; });

                if (callback)
                    callback (packet);

                continue;
            }

            if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
            {
                record ([this] { ++closeNotifies; });
                s.forgetPeer();
            }
            else if (result != MBEDTLS_ERR_SSL_WANT_READ && result != MBEDTLS_ERR_SSL_WANT_WRITE
                     && result != MBEDTLS_ERR_SSL_TIMEOUT)
            {
                // Any other result, including a fatal alert from the client, drops the session
                // without counting as a close notification.
                s.forgetPeer();
            }

            return;
        }
    };

    // Ends an established session the way the test asked for; the alert leaves before the client is forgotten.
    auto endOnRequest = [&]
    {
        // Reads and clears the request in one step, so each request is carried out once.
        const int request = endingRequest.exchange (0);

        if (request == 0)
            return;

        const bool wasUp = s.hasPeer && s.established;

        if (wasUp)
        {
            if (request == 1 + static_cast<int> (Ending::closeNotification))
                mbedtls_ssl_close_notify (&s.ssl);
            else
                mbedtls_ssl_send_alert_message (&s.ssl, MBEDTLS_SSL_ALERT_LEVEL_FATAL, MBEDTLS_SSL_ALERT_MSG_INTERNAL_ERROR);

            s.forgetPeer();
        }

        // endingsDone grows even when no session was up, so endSession() returns promptly instead
        // of waiting out its time limit.
        record ([&] { sessionsEnded += wasUp ? 1 : 0; ++endingsDone; });
    };

    while (running)
    {
        endOnRequest();
        // The 20 ms limit bounds how long a stop or an ending request goes unnoticed while no
        // datagrams arrive.
        const int ready = socket->waitUntilReady (true, 20);

        if (ready <= 0)
        {
            // Lets the handshake's retransmission timer run while the client is quiet.
            if (s.hasPeer && ! s.established && ! silent)
                drive();

            continue;
        }

        juce::String senderIp;
        int senderPort = 0;
        const int size = socket->read (buffer, static_cast<int> (sizeof (buffer)), false, senderIp, senderPort);

        if (size <= 0)
            continue;

        if (silent)
        {
            // The first byte of a DTLS record is its content type, 22 for a handshake message such
            // as the client's hello. Nothing is sent back, so the client's handshake cannot
            // proceed.
            record ([&] { silentRecordTypes.push_back (buffer[0]); });
            continue;
        }

        // A datagram from another address or port takes over the single session, and the previous
        // client's state is lost.
        if (! s.hasPeer || senderIp != s.peerIp || senderPort != s.peerPort)
            s.resetFor (senderIp, senderPort);

        // Copied out because drive() reuses the same buffer for decrypted data.
        s.inbox.replaceAll (buffer, static_cast<size_t> (size));
        drive();
    }
}

} // namespace korvalin::test
