/*
 * Runs a TLS client session with Mbed TLS over a TcpConnection: the library encrypts and decrypts,
 * while two static callbacks move its bytes through the socket within the exchange's deadline. The
 * calls go in order: configure, handshake, then write and readMore, and close at the end. Socket
 * failures become Mbed TLS codes in the callbacks, pass through the library, and come out of the
 * session's methods as HttpsError numbers.
 */
#include "platform/net/TlsSession.h"

#include "platform/net/HttpsError.h"

#include <mbedtls/error.h>
#include <mbedtls/net_sockets.h>

#include <algorithm>

namespace korvalin
{

namespace
{
    // Serves write and readMore, after the handshake: a record that fails its integrity check
    // there counts as a connection error too, not as secureFailure.
    int errorOfTransfer (int result) noexcept
    {
        if (result == MBEDTLS_ERR_SSL_TIMEOUT)
            return HttpsError::timeout;

        return HttpsError::connectionError;
    }

    bool wantsAgain (int result) noexcept
    {
        return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE;
    }

    // One send or receive for Mbed TLS: it waits at most its phase's time-out cut to the exchange's deadline,
    // and gives the bytes it moved or the failure in Mbed TLS's terms. The deadline is checked before
    // moving any bytes too: a peer that keeps bytes coming never lets a wait time out.
    template <typename Transfer>
    int transferWithinDeadline (const TcpConnection& tcp, ExchangeDeadline& deadline, int phaseMs, int failure, Transfer&& transfer)
    {
        if (deadline.hasPassed())
        {
            deadline.markLastWaitCut();
            return MBEDTLS_ERR_SSL_TIMEOUT;
        }

        const long moved = transfer (deadline.limitOfPhase (phaseMs));

        // Only a time-out keeps its own code; a cancelled wait and a lost connection both give the
        // failure code of their direction.
        if (moved < 0)
            return tcp.getFailure() == TcpConnection::Failure::timedOut ? MBEDTLS_ERR_SSL_TIMEOUT : failure;

        // A receive of 0, the peer's close, passes unchanged, and Mbed TLS turns it into
        // MBEDTLS_ERR_SSL_CONN_EOF.
        return static_cast<int> (moved);
    }
}

TlsSession::TlsSession (TcpConnection& connection, ExchangeDeadline& exchangeDeadline, int sendMs, int receiveMs)
    : tcp (connection),
      deadline (exchangeDeadline),
      sendTimeoutMs (sendMs),
      receiveTimeoutMs (receiveMs)
{
    // After these calls each context can be freed, so the destructor works even when configure
    // failed early or never ran.
    mbedtls_entropy_init (&entropy);
    mbedtls_ctr_drbg_init (&ctrDrbg);
    mbedtls_x509_crt_init (&anchors);
    mbedtls_ssl_config_init (&config);
    mbedtls_ssl_init (&ssl);
}

TlsSession::~TlsSession()
{
    // Users go before what they point to: ssl refers to config, config to anchors and ctrDrbg, and
    // ctrDrbg to entropy. No close notification is sent here; that takes a call of close().
    mbedtls_ssl_free (&ssl);
    mbedtls_ssl_config_free (&config);
    mbedtls_x509_crt_free (&anchors);
    mbedtls_ctr_drbg_free (&ctrDrbg);
    mbedtls_entropy_free (&entropy);
}

//==================================================================================================
int TlsSession::sendToPeer (void* context, const unsigned char* data, size_t size)
{
    auto& self = *static_cast<TlsSession*> (context);

    return transferWithinDeadline (self.tcp, self.deadline, self.sendTimeoutMs, MBEDTLS_ERR_NET_SEND_FAILED,
                                   [&] (int limitMs) { return self.tcp.send (data, size, limitMs); });
}

int TlsSession::receiveFromPeer (void* context, unsigned char* data, size_t size, uint32_t timeoutMs)
{
    auto& self = *static_cast<TlsSession*> (context);
    const int phaseMs = timeoutMs == 0 ? self.receiveTimeoutMs : static_cast<int> (timeoutMs);

    return transferWithinDeadline (self.tcp, self.deadline, phaseMs, MBEDTLS_ERR_NET_RECV_FAILED,
                                   [&] (int limitMs) { return self.tcp.receive (data, size, limitMs); });
}

//==================================================================================================
int TlsSession::configure (const std::string& anchorPem)
{
    static constexpr unsigned char personalisation[] = "KorvalinHttps";

    // The length leaves out the terminating zero: 13 of the array's 14 bytes are used.
    if (mbedtls_ctr_drbg_seed (&ctrDrbg, mbedtls_entropy_func, &entropy, personalisation, sizeof (personalisation) - 1) != 0)
        return HttpsError::internalError;

    // The anchor is the only trust there is: an empty or unreadable one refuses every server.
    if (anchorPem.empty()
        || mbedtls_x509_crt_parse (&anchors, reinterpret_cast<const unsigned char*> (anchorPem.c_str()), anchorPem.size() + 1) < 0
        || anchors.version == 0)
        return HttpsError::secureFailure;

    if (mbedtls_ssl_config_defaults (&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) != 0)
        return HttpsError::internalError;

    // With this mode an unverified chain makes the handshake itself fail, so handshake() needs no
    // separate look at the verification result.
    mbedtls_ssl_conf_authmode (&config, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_ca_chain (&config, &anchors, nullptr);
    mbedtls_ssl_conf_rng (&config, mbedtls_ctr_drbg_random, &ctrDrbg);
    mbedtls_ssl_conf_min_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
    mbedtls_ssl_conf_max_tls_version (&config, MBEDTLS_SSL_VERSION_TLS1_2);
    // Mbed TLS takes 0 as no time-out at all, so a receive time-out of 0 or less becomes 1 ms.
    mbedtls_ssl_conf_read_timeout (&config, static_cast<uint32_t> (std::max (1, receiveTimeoutMs)));

    if (mbedtls_ssl_setup (&ssl, &config) != 0)
        return HttpsError::internalError;

    // Servers are reached by address and name themselves by device id: the chain is verified,
    // the name in the certificate is not compared with the address.
    if (mbedtls_ssl_set_hostname (&ssl, nullptr) != 0)
        return HttpsError::internalError;

    // The empty slot is the receive without a time-out; the library calls the last one with the
    // read time-out set above. It keeps this as the context, so the session must stay at its
    // address.
    mbedtls_ssl_set_bio (&ssl, this, sendToPeer, nullptr, receiveFromPeer);
    return HttpsError::none;
}

int TlsSession::handshake()
{
    for (;;)
    {
        const int result = mbedtls_ssl_handshake (&ssl);

        if (result == 0)
            break;

        if (wantsAgain (result))
            continue;

        if (result == MBEDTLS_ERR_SSL_TIMEOUT)
            return HttpsError::timeout;

        // These come from the connection itself; what is left after them, such as a rejected
        // certificate, is reported as secureFailure.
        if (result == MBEDTLS_ERR_NET_SEND_FAILED || result == MBEDTLS_ERR_NET_RECV_FAILED
            || result == MBEDTLS_ERR_SSL_CONN_EOF)
            return HttpsError::connectionError;

        return HttpsError::secureFailure;
    }

    up = true;
    return HttpsError::none;
}

int TlsSession::write (const std::string& bytes)
{
    size_t offset = 0;

    while (offset < bytes.size())
    {
        const int result = mbedtls_ssl_write (&ssl, reinterpret_cast<const unsigned char*> (bytes.data()) + offset,
                                              bytes.size() - offset);

        // The library may take only part: if it accepts 16384 of 20000 bytes, the next round
        // offers the remaining 3616. On a wish to repeat, offset stays, so the same bytes are
        // offered again, as Mbed TLS requires.
        if (result > 0)
            offset += static_cast<size_t> (result);
        else if (! wantsAgain (result))
            return errorOfTransfer (result);
    }

    return HttpsError::none;
}

int TlsSession::readMore (std::string& received)
{
    // One call delivers at most this much, and the library keeps the rest of a record: 10000 bytes
    // arrive as 4096, 4096 and 1808.
    unsigned char buffer[4096];

    for (;;)
    {
        const int result = mbedtls_ssl_read (&ssl, buffer, sizeof (buffer));

        if (result > 0)
        {
            received.append (reinterpret_cast<const char*> (buffer), static_cast<size_t> (result));
            return HttpsError::none;
        }

        if (wantsAgain (result))
            continue;

        // An announced close and a bare end of the connection are treated alike, so peerClosed
        // does not tell which it was.
        if (result == 0 || result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || result == MBEDTLS_ERR_SSL_CONN_EOF)
        {
            peerClosed = true;
            return HttpsError::none;
        }

        return errorOfTransfer (result);
    }
}

void TlsSession::close() noexcept
{
    // The notification is sent through sendToPeer, so the deadline bounds it too; its result is
    // ignored, and a second close() sends nothing.
    if (up)
        mbedtls_ssl_close_notify (&ssl);

    up = false;
}

} // namespace korvalin
