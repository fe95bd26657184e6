#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** An SSDP device on 239.255.255.250:1900 of the test's own network namespace. To every search
    it hears it sends its reply by unicast, after a delay, from a loopback address of its own
    (such as 127.0.0.3), so that each fake device has an address of its own.
*/
class FakeSsdpResponder
{
public:
    FakeSsdpResponder (std::string reply, const juce::String& replyFromAddress, int delayMs = 0);
    ~FakeSsdpResponder();

    /** False when the responder could not bind or join the group. */
    bool isListening() const noexcept { return listening; }

    /** Every datagram received on the group so far. */
    std::vector<std::string> receivedSearches() const;

    /** A reply like a bridge's, with the given LOCATION and bridge id lines (none when empty). */
    static std::string bridgeReply (const std::string& location, const std::string& bridgeId);

private:
    void run();

    std::string reply;
    int delayMs;
    juce::DatagramSocket listenSocket { false };
    juce::DatagramSocket replySocket { false };
    std::atomic<bool> listening { false }, stopping { false };
    mutable std::mutex mutex;
    std::vector<std::string> searches;
    std::thread thread;
};

} // namespace korvalin::test
