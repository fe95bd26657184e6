#pragma once

#include "LocalNameServer.h"

namespace korvalin::test
{

/** The name server of the test's network namespace that takes every query and never answers, as an
    unreachable or overloaded server behaves: a host name that is not in /etc/hosts then waits out the
    system resolver's whole time-out. */
class SilentNameServer
{
public:
    /** False when port 53 of 127.0.0.53 could not be bound (not inside the test's namespace). */
    bool isListening() const noexcept { return server.isListening(); }

    /** Queries received so far. */
    int getQueryCount() const noexcept { return server.getQueryCount(); }

    /** A name that only the name server could know, in a domain reserved for tests. */
    static constexpr const char* unknownHost = "updates.korvalin.test";

private:
    LocalNameServer server { [] (const uint8_t*, size_t, int) { return std::vector<uint8_t>(); } };
};

} // namespace korvalin::test
