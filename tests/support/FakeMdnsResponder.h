#pragma once

#include "platform/net/DnsMessage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** One service instance a fake responder announces. */
struct FakeMdnsService
{
    std::string serviceType = "_hue._tcp.local";
    std::string instanceName;                       // e.g. "Philips Hue - 1A2B3C._hue._tcp.local"
    std::string hostName;                           // e.g. "hue-1a2b3c.local"
    uint16_t port = 443;
    std::vector<std::array<uint8_t, 4>> addresses;  // the host's A records
    std::string bridgeId;                           // TXT "bridgeid=..." when not empty
    bool addressesWithBrowse = true;                // a PTR answer carries SRV, TXT and A as additional records
    bool addressesWithService = true;               // an SRV answer carries the A records too
};

/** A multicast DNS responder on 224.0.0.251:5353 of the test's own network namespace. It
    answers one-shot queries by unicast to the querier, as RFC 6762 asks, for PTR (browse), SRV
    and TXT (resolve) and A questions about its services.
*/
class FakeMdnsResponder
{
public:
    explicit FakeMdnsResponder (std::vector<FakeMdnsService> services);
    ~FakeMdnsResponder();

    /** False when the responder could not bind or join the group. */
    bool isListening() const noexcept { return listening; }

    /** Before each answer, send a few malformed datagrams. */
    void setSendsJunkFirst (bool shouldSend) { junkFirst = shouldSend; }

    /** Answer from another port than 5353 only, as no multicast DNS responder would. */
    void setAnswersFromOtherPort (bool shouldAnswerFromOtherPort) { otherPort = shouldAnswerFromOtherPort; }

    /** Stops answering (queries are still counted). */
    void setSilent (bool shouldBeSilent) { silent = shouldBeSilent; }

    /** How many received queries asked this question (type and name, name ignoring case). */
    int countQuestions (uint16_t type, const std::string& name) const;

    /** Every query received so far. */
    int queryCount() const;

private:
    void run();
    void answer (const DnsMessage& query, const juce::String& ip, int port);

    std::vector<FakeMdnsService> services;
    juce::DatagramSocket socket { false };
    juce::DatagramSocket otherPortSocket { false };
    std::atomic<bool> listening { false }, stopping { false }, junkFirst { false }, otherPort { false }, silent { false };
    mutable std::mutex mutex;
    std::vector<DnsMessage> queries;
    std::thread thread;
};

} // namespace korvalin::test
