#pragma once

#include "LocalNameServer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin::test
{

/** The name server of the test's network namespace that knows one host: it answers with that host's IPv4 address, with no IPv6 address, and says
    that every other name does not exist. A lookup through the system's name service then finds the host
    whatever the machine's own hosts file holds. */
class AnsweringNameServer
{
public:
    AnsweringNameServer (std::string host, std::array<uint8_t, 4> address);

    /** False when port 53 of 127.0.0.53 could not be bound (not inside the test's namespace). */
    bool isListening() const noexcept { return server.isListening(); }

    /** While silent, the server takes every query and answers none, as one that has stopped answering. */
    void setSilent (bool silent) noexcept { silentNow = silent; }

    /** Queries taken while silent. */
    int getUnansweredCount() const noexcept { return unanswered.load(); }

    /** A name for the host that only this server knows, in a domain reserved for tests. */
    static constexpr const char* knownHost = "bridge.korvalin.test";

private:
    std::vector<uint8_t> answer (const uint8_t* query, size_t size) const;

    const std::string host;
    const std::array<uint8_t, 4> address;
    std::atomic<bool> silentNow { false };
    mutable std::atomic<int> unanswered { 0 };
    LocalNameServer server;   // last: its thread answers from the members above
};

} // namespace korvalin::test
