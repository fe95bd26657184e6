#include "engine/bridge/DtlsStreamer.h"

#include "engine/bridge/HttpsClient.h"
#include "engine/bridge/PendingPacket.h"
#include "platform/net/CancelSignal.h"
#include "platform/net/HostAddress.h"
#include "platform/net/HostLookup.h"
#include "platform/system/ThreadPriority.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/timing.h>
#include <psa/crypto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace korvalin
{

namespace
{
    constexpr int maxWriteAttempts = 8;
    constexpr uint32_t readTimeoutMs = 1000;

    // Zero-terminated: the array must outlive the configuration that points at it.
    constexpr int pskCipherSuites[] = { MBEDTLS_TLS_PSK_WITH_AES_128_GCM_SHA256, 0 };

    constexpr unsigned char personalisation[] = "KorvalinDtls1";  // 13 bytes without the zero

    // Longest wait for a packet before the worker looks at what the peer sent anyway.
    constexpr auto peerCheckInterval = std::chrono::milliseconds (200);

    // Records the worker reads from the peer at one look, so that a flood cannot hold up the writes.
    constexpr int maxRecordsPerLook = 16;

    bool isBusy (int result) noexcept
    {
        return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE;
    }

    /** Receives a datagram only when one is already waiting, so that reading never holds up the next write. */
    int receiveWithoutWaiting (void* context, unsigned char* buffer, size_t length)
    {
        auto* net = static_cast<mbedtls_net_context*> (context);
        const int ready = mbedtls_net_poll (net, MBEDTLS_NET_POLL_READ, 0);

        if (ready < 0)
            return ready;

        if ((ready & MBEDTLS_NET_POLL_READ) == 0)
            return MBEDTLS_ERR_SSL_WANT_READ;

        return mbedtls_net_recv (net, buffer, length);
    }

    /** What the handshake's receive watches: the socket, and the streamer's stop. */
    struct HandshakeInput
    {
        mbedtls_net_context* net = nullptr;
        const CancelSignal* stop = nullptr;
    };

    // Mbed TLS passes 0 for a wait without limit; the retransmission timer always gives one in a handshake.
    constexpr int unlimitedWaitMs = std::numeric_limits<int>::max();

    /** The handshake's receive: waits for a datagram up to the retransmission timer, like Mbed TLS's own,
        but a stop ends the wait at once instead of after the timer (1 s, then 2, 4, 8 ... s). */
    int receiveUntilStopped (void* context, unsigned char* buffer, size_t length, uint32_t timeoutMs)
    {
        auto& input = *static_cast<HandshakeInput*> (context);
        const int waitMs = timeoutMs == 0 ? unlimitedWaitMs
                                          : static_cast<int> (std::min<uint32_t> (timeoutMs, unlimitedWaitMs));

        switch (waitForDescriptor (input.net->fd, false, waitMs, input.stop))
        {
            case DescriptorWait::ready:     return mbedtls_net_recv (input.net, buffer, length);
            case DescriptorWait::timedOut:  return MBEDTLS_ERR_SSL_TIMEOUT;
            case DescriptorWait::cancelled: return MBEDTLS_ERR_SSL_WANT_READ;  // the handshake loop sees the stop
            case DescriptorWait::failed:    break;
        }

        return MBEDTLS_ERR_NET_RECV_FAILED;
    }

    int sendDuringHandshake (void* context, const unsigned char* buffer, size_t length)
    {
        return mbedtls_net_send (static_cast<HandshakeInput*> (context)->net, buffer, length);
    }

    /** How a streaming session ended. */
    enum class SessionEnd
    {
        stopped,        // stop() was called
        sendFailed,     // the socket refused a write or a read
        peerClosed,     // the peer sent a close notification
        peerFatalAlert  // the peer sent a fatal alert: the session is gone on its side
    };
}

juce::MemoryBlock hexToBytes (const juce::String& text)
{
    const auto digits = text.trim();
    const auto length = digits.length();

    if (length == 0 || length % 2 != 0)
        return {};

    juce::MemoryBlock bytes (static_cast<size_t> (length / 2));
    auto* out = static_cast<uint8_t*> (bytes.getData());
    auto characters = digits.getCharPointer();

    for (int i = 0; i < length / 2; ++i)
    {
        const int high = juce::CharacterFunctions::getHexDigitValue (characters.getAndAdvance());
        const int low = juce::CharacterFunctions::getHexDigitValue (characters.getAndAdvance());

        if (high < 0 || low < 0)
            return {};

        out[i] = static_cast<uint8_t> ((high << 4) | low);
    }

    return bytes;
}

//==================================================================================================
struct DtlsStreamer::Impl
{
    mbedtls_net_context net;
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_timing_delay_context timer {};
    std::thread worker;
    PendingPacket pendingPacket;  // the mutex, wake-up, packet, pending and stop flags
    std::atomic<bool> connected { false };
    BridgeSettings settings;
    juce::MemoryBlock psk;
    juce::MemoryBlock identity;
    juce::String port { "2100" };

    std::mutex controlLock;  // serialises start and stop; the worker never takes it
    CancelSignal stopWaits;  // ends the worker's name lookup and handshake waits at once when a stop comes
    HandshakeInput handshakeInput { &net, &stopWaits };

    void stopLocked()
    {
        // The request comes first, so a handshake woken by the cancel finds it set.
        pendingPacket.requestStop();
        stopWaits.cancel();

        if (worker.joinable())
            worker.join();

        worker = std::thread();
        connected = false;
        pendingPacket.discard();
    }

    // The bridge's numeric addresses, the host text read by the requests' own rule (readHost), so the stream
    // dials only what they would. A host name is looked up by the same cancellable, time-limited lookup
    // as the requests use: the system's own lookup could hold this thread, and a stop that joins it, for
    // as long as a silent name server keeps it.
    bool findAddresses (std::vector<std::string>& addresses)
    {
        const auto host = readHost (settings.bridgeIp.toStdString());

        if (host.form == HostForm::refused)
            return false;

        if (host.form != HostForm::name)
        {
            addresses = { host.target };
            return true;
        }

        return lookUpHost (host.target, HttpsClientSettings::resolveTimeoutMs, &stopWaits, addresses) == HostLookup::found;
    }

    // Connect, configure and set up, in that order; false at the first call that fails.
    bool connectAndConfigure (const std::vector<std::string>& addresses)
    {
        const auto socketOpen = std::any_of (addresses.begin(), addresses.end(), [this] (const std::string& address)
        {
            return mbedtls_net_connect (&net, address.c_str(), port.toRawUTF8(), MBEDTLS_NET_PROTO_UDP) == 0;
        });

        if (! socketOpen)
            return false;

        if (mbedtls_ssl_config_defaults (&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_DATAGRAM,
                                         MBEDTLS_SSL_PRESET_DEFAULT) != 0)
            return false;

        mbedtls_ssl_conf_authmode (&config, MBEDTLS_SSL_VERIFY_NONE);
        mbedtls_ssl_conf_rng (&config, mbedtls_ctr_drbg_random, &ctrDrbg);
        mbedtls_ssl_conf_ciphersuites (&config, pskCipherSuites);

        if (mbedtls_ssl_conf_psk (&config, static_cast<const unsigned char*> (psk.getData()), psk.getSize(),
                                  static_cast<const unsigned char*> (identity.getData()), identity.getSize()) != 0)
            return false;

        mbedtls_ssl_conf_min_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_max_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
        mbedtls_ssl_conf_read_timeout (&config, readTimeoutMs);

        if (mbedtls_ssl_setup (&ssl, &config) != 0)
            return false;

        mbedtls_ssl_set_timer_cb (&ssl, &timer, mbedtls_timing_set_delay, mbedtls_timing_get_delay);
        mbedtls_ssl_set_bio (&ssl, &handshakeInput, sendDuringHandshake, nullptr, receiveUntilStopped);
        return true;
    }

    // True when the handshake succeeded; false on failure or when a stop was asked for meanwhile. A stop
    // ends the wait for the bridge's next flight at once (see receiveUntilStopped).
    bool handshake()
    {
        for (;;)
        {
            const int result = mbedtls_ssl_handshake (&ssl);

            if (pendingPacket.isStopRequested())
                return false;

            if (result == 0)
                return true;

            if (! isBusy (result))
                return false;
        }
    }

    // Writes each posted packet, and between writes reads what the peer sent, until a stop is asked for,
    // a write fails or the peer ends the session.
    SessionEnd streamPackets()
    {
        // From here on a read takes only what has already arrived: the handshake's waiting receive is not used.
        mbedtls_ssl_set_bio (&ssl, &net, mbedtls_net_send, receiveWithoutWaiting, nullptr);

        juce::MemoryBlock sendBuffer;

        for (;;)
        {
            const auto wake = pendingPacket.waitAndTake (sendBuffer, peerCheckInterval);

            if (wake == PendingPacket::Wake::stop)
                return SessionEnd::stopped;

            if (wake == PendingPacket::Wake::packet && ! writePacket (sendBuffer))
                return SessionEnd::sendFailed;

            if (const auto ended = readFromPeer(); ended.has_value())
                return *ended;
        }
    }

    // False when the write failed for good; a packet still busy after the last attempt is dropped.
    bool writePacket (const juce::MemoryBlock& packet)
    {
        int result = 0;

        for (int attempt = 1; attempt <= maxWriteAttempts; ++attempt)
        {
            result = mbedtls_ssl_write (&ssl, static_cast<const unsigned char*> (packet.getData()), packet.getSize());

            if (! isBusy (result) || attempt == maxWriteAttempts)
                break;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return result >= 0 || isBusy (result);
    }

    // Takes every record the peer has sent so far; only the end of the session matters, the rest is dropped.
    std::optional<SessionEnd> readFromPeer()
    {
        unsigned char discarded[512];

        for (int record = 0; record < maxRecordsPerLook; ++record)
        {
            const int result = mbedtls_ssl_read (&ssl, discarded, sizeof (discarded));

            if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
                return SessionEnd::peerClosed;

            if (result == MBEDTLS_ERR_SSL_FATAL_ALERT_MESSAGE)
                return SessionEnd::peerFatalAlert;

            // The same refusal a write would report next (the port is closed).
            if (result == MBEDTLS_ERR_NET_RECV_FAILED || result == MBEDTLS_ERR_NET_CONN_RESET)
                return SessionEnd::sendFailed;

            if (result <= 0)
                break;  // nothing more waiting, or a record that is not ours to act on
        }

        return std::nullopt;
    }

    void threadMain()
    {
        // Looked up before the thread is raised: the lookup's child process would inherit a real-time
        // class and run a whole outside program above the host's audio threads.
        std::vector<std::string> addresses;
        const bool found = findAddresses (addresses);

        raiseCurrentThreadToTimeCritical();

        mbedtls_net_init (&net);
        mbedtls_ssl_init (&ssl);
        mbedtls_ssl_config_init (&config);
        mbedtls_entropy_init (&entropy);
        mbedtls_ctr_drbg_init (&ctrDrbg);

        const bool seeded = psa_crypto_init() == PSA_SUCCESS
                         && mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy,
                                                   personalisation, sizeof (personalisation) - 1) == 0;

        if (found && seeded && connectAndConfigure (addresses) && handshake())
        {
            connected = true;
            const auto ended = streamPackets();
            connected = false;

            // After a fatal alert the peer has dropped the session, so there is nothing left to close.
            if (ended != SessionEnd::peerFatalAlert)
                mbedtls_ssl_close_notify (&ssl);
        }

        mbedtls_ssl_free (&ssl);
        mbedtls_ssl_config_free (&config);
        mbedtls_ctr_drbg_free (&ctrDrbg);
        mbedtls_entropy_free (&entropy);
        mbedtls_net_free (&net);
    }
};

//==================================================================================================
DtlsStreamer::DtlsStreamer() : impl (std::make_unique<Impl>()) {}

DtlsStreamer::~DtlsStreamer()
{
    stop();
}

bool DtlsStreamer::start (const BridgeSettings& newSettings)
{
    auto& s = *impl;
    const std::lock_guard<std::mutex> lock (s.controlLock);

    s.stopLocked();

    if (! newSettings.isValid())
        return false;

    auto key = hexToBytes (newSettings.clientKey);

    if (key.isEmpty())
        return false;

    s.psk = std::move (key);
    s.settings = newSettings;
    s.identity = juce::MemoryBlock (newSettings.username.toRawUTF8(), newSettings.username.getNumBytesAsUTF8());
    s.port = "2100";
    s.connected = false;
    s.pendingPacket.reset();
    s.stopWaits.reset();

    try
    {
        s.worker = std::thread ([&s] { s.threadMain(); });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    return true;
}

void DtlsStreamer::stop()
{
    const std::lock_guard<std::mutex> lock (impl->controlLock);
    impl->stopLocked();
}

void DtlsStreamer::post (const juce::MemoryBlock& packet)
{
    if (packet.isEmpty() || ! impl->connected)
        return;

    impl->pendingPacket.post (packet);
}

bool DtlsStreamer::isConnected() const noexcept
{
    return impl->connected.load();
}

} // namespace korvalin
