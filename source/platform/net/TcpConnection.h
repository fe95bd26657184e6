#pragma once

#include "platform/net/CancelSignal.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalin
{

/** A blocking TCP client connection whose every phase has its own time-out, and which a stop signal may
    cut short in any phase. */
class TcpConnection
{
public:
    enum class Failure
    {
        none,
        timedOut,         // resolution, connect, send or receive took longer than allowed
        nameNotResolved,  // the host name has no address
        refusedHost,      // the host text is neither a name nor an address as readHost reads them
        lookupFailed,     // the name lookup could not run
        cannotConnect,    // every address refused or was unreachable
        connectionLost,   // reset, broken pipe or another socket error after connecting
        cancelled         // the stop signal was cancelled
    };

    TcpConnection() = default;
    ~TcpConnection();

    /** Every later wait (name lookup, connect, send, receive) also ends once stop is cancelled; stop must
        outlive the connection's use of it. Null for none. */
    void setStopSignal (const CancelSignal* stop) noexcept { stopSignal = stop; }

    /** Resolves host (a name or a numeric IPv4/IPv6 address, as readHost reads it) and connects to the first
        address that answers. */
    bool open (const std::string& host, int port, int resolveTimeoutMs, int connectTimeoutMs);

    /** Writes up to size bytes; returns how many were written, or -1 (see getFailure). */
    long send (const uint8_t* data, size_t size, int timeoutMs);

    /** Reads up to size bytes; returns how many arrived, 0 when the peer closed, or -1 (see getFailure). */
    long receive (uint8_t* data, size_t size, int timeoutMs);

    void close() noexcept;

    bool isOpen() const noexcept { return fd >= 0; }
    Failure getFailure() const noexcept { return failure; }

private:
    /** Repeats one send or receive until it moves bytes, fails, or waits longer than timeoutMs. */
    template <typename Transfer>
    long transfer (bool forWriting, int timeoutMs, Transfer&& attempt);

    int fd = -1;
    Failure failure = Failure::none;
    const CancelSignal* stopSignal = nullptr;

    TcpConnection (const TcpConnection&) = delete;
    TcpConnection& operator= (const TcpConnection&) = delete;
};

} // namespace korvalin
