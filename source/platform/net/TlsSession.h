#pragma once

#include "platform/net/ExchangeDeadline.h"
#include "platform/net/TcpConnection.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <string>

namespace korvalin
{

/** A TLS 1.2 client session over a TCP connection that is already open. The server's chain must lead to the
    trust anchor; the name in its certificate is not compared with the host. Every send and receive waits at
    most its phase's time-out, cut to fit the exchange's deadline. Each step returns an HttpsError number,
    HttpsError::none when it succeeded. */
class TlsSession
{
public:
    /** tcp and deadline must outlive the session. */
    TlsSession (TcpConnection& tcp, ExchangeDeadline& deadline, int sendTimeoutMs, int receiveTimeoutMs);
    ~TlsSession();

    /** Seeds the random generator, takes the PEM certificates of anchorPem as the only trust (an empty or
        unreadable anchor refuses every server) and sets up the session over the connection. */
    int configure (const std::string& anchorPem);

    /** Performs the handshake, verifying the server's chain. */
    int handshake();

    /** Writes all of bytes. */
    int write (const std::string& bytes);

    /** Appends the next bytes that arrive to received; when the server has closed instead, appends nothing
        and hasPeerClosed() becomes true. */
    int readMore (std::string& received);

    /** True from a successful handshake until close(). */
    bool isUp() const noexcept { return up; }

    bool hasPeerClosed() const noexcept { return peerClosed; }

    /** Tells the server the session ends, when it is up. The connection stays open. */
    void close() noexcept;

private:
    static int sendToPeer (void* context, const unsigned char* data, size_t size);
    static int receiveFromPeer (void* context, unsigned char* data, size_t size, uint32_t timeoutMs);

    TcpConnection& tcp;
    ExchangeDeadline& deadline;
    const int sendTimeoutMs;
    const int receiveTimeoutMs;

    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_x509_crt anchors;
    mbedtls_ssl_config config;
    mbedtls_ssl_context ssl;
    bool up = false;
    bool peerClosed = false;

    TlsSession (const TlsSession&) = delete;
    TlsSession& operator= (const TlsSession&) = delete;
};

} // namespace korvalin
