#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** A name server at 127.0.0.53, port 53: the one that run-in-network-namespace.sh names as the only name
    server of the test's network namespace. Each query received goes to the responder on the server's own
    thread with the port it came from (each lookup asks from a socket of its own), and what the responder
    returns goes back to the asker; an empty reply sends nothing. */
class LocalNameServer
{
public:
    using Responder = std::function<std::vector<uint8_t> (const uint8_t* query, size_t size, int askerPort)>;

    explicit LocalNameServer (Responder responder);
    ~LocalNameServer();

    /** False when the port could not be bound (not inside the test's namespace). */
    bool isListening() const noexcept { return listening; }

    /** Queries received so far. */
    int getQueryCount() const noexcept { return queries.load(); }

private:
    void run();

    const Responder respond;
    juce::DatagramSocket socket { false };
    std::atomic<bool> listening { false }, stopping { false };
    std::atomic<int> queries { 0 };
    std::thread thread;
};

} // namespace korvalin::test
