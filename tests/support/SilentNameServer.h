#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace korvalin::test
{

/** The name server of the test's network namespace (run-in-network-namespace.sh names 127.0.0.53 as the
    only one) that takes every query and never answers, as an unreachable or overloaded server behaves: a
    host name that is not in /etc/hosts then waits out the system resolver's whole time-out. */
class SilentNameServer
{
public:
    SilentNameServer();
    ~SilentNameServer();

    /** False when port 53 of 127.0.0.53 could not be bound (not inside the test's namespace). */
    bool isListening() const noexcept { return listening; }

    /** Queries received so far. */
    int getQueryCount() const noexcept { return queries.load(); }

    /** A name that only the name server could know, in a domain reserved for tests. */
    static constexpr const char* unknownHost = "updates.korvalin.test";

private:
    void run();

    juce::DatagramSocket socket { false };
    std::atomic<bool> listening { false }, stopping { false };
    std::atomic<int> queries { 0 };
    std::thread thread;
};

} // namespace korvalin::test
