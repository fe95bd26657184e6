#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalin
{

/** A blocking TCP client connection whose every phase has its own time-out. */
class TcpConnection
{
public:
    enum class Failure
    {
        none,
        timedOut,         // resolution, connect, send or receive took longer than allowed
        nameNotResolved,  // the host name has no address
        cannotConnect,    // every address refused or was unreachable
        connectionLost    // reset, broken pipe or another socket error after connecting
    };

    TcpConnection() = default;
    ~TcpConnection();

    /** Resolves host (a name or a numeric IPv4/IPv6 address) and connects to the first address that answers. */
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
    long transfer (short events, int timeoutMs, Transfer&& attempt);

    int fd = -1;
    Failure failure = Failure::none;

    TcpConnection (const TcpConnection&) = delete;
    TcpConnection& operator= (const TcpConnection&) = delete;
};

} // namespace korvalin
