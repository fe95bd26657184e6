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

    /** The next lookup of the host gets no answer to any of its queries, as from a server that has stopped
        answering, while every other lookup is answered, until answerEveryLookup(). A lookup is known by the
        port it asks from, which it keeps for all its queries. */
    void stallTheNextLookup() noexcept { stalledPort = nextAsker; }

    void answerEveryLookup() noexcept { stalledPort = nobody; }

    /** Queries left unanswered. */
    int getUnansweredCount() const noexcept { return unanswered.load(); }

    /** A name for the host that only this server knows, in a domain reserved for tests. */
    static constexpr const char* knownHost = "bridge.korvalin.test";

private:
    std::vector<uint8_t> answer (const uint8_t* query, size_t size, int askerPort) const;

    static constexpr int nobody = -1, nextAsker = -2;   // besides a real port

    const std::string host;
    const std::array<uint8_t, 4> address;
    mutable std::atomic<int> stalledPort { nobody };
    mutable std::atomic<int> unanswered { 0 };
    LocalNameServer server;   // last: its thread answers from the members above
};

} // namespace korvalin::test
