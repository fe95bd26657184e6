/*
 * Gathers bridge addresses in two passes on the calling thread: browseMdnsBridges first, then a
 * multicast SSDP search whose replies go through parseSsdpReply. Both passes share `seen`, so the
 * first find of an address wins. Cancellation or a socket that cannot be bound raises no error;
 * the list gathered so far is returned.
 */
#include "engine/discovery/BridgeDiscovery.h"

#include "engine/discovery/MdnsBridgeBrowser.h"
#include "engine/discovery/SsdpReplyParser.h"
#include "engine/discovery/UsableBridgeAddress.h"
#include "platform/net/DiscoveryCancellation.h"

#include <algorithm>
#include <string_view>

namespace korvalin
{

namespace
{
constexpr const char* ssdpGroup = "239.255.255.250";
constexpr int ssdpPort = 1900;
constexpr juce::uint32 listenWindowMs = 3000;
constexpr int readinessWaitMs = 300;
constexpr int replyBufferSize = 2048;
} // namespace

juce::MemoryBlock makeSsdpSearchRequest()
{
    constexpr std::string_view request = "M-SEARCH * HTTP/1.1\r\n"
                                         "HOST: 239.255.255.250:1900\r\n"
                                         "MAN: \"ssdp:discover\"\r\n"
                                         "MX: 2\r\n"
                                         "ST: ssdp:all\r\n"
                                         "\r\n";
    static_assert (request.size() == 94);
    return juce::MemoryBlock (request.data(), request.size());
}

std::vector<BridgeInfo> discoverBridges()
{
    std::vector<BridgeInfo> bridges;
    juce::StringArray seen;

    for (const auto& address : browseMdnsBridges())
    {
        if (! seen.contains (address))
        {
            seen.add (address);
            // The mDNS pass yields addresses only, so the id stays empty. It remains empty even if
            // the same bridge later names its id over SSDP, because that reply is dropped as
            // already seen.
            bridges.push_back ({ {}, address });
        }
    }

    if (DiscoveryCancellation::isCancelled())
        return bridges;

    juce::DatagramSocket socket (true);

    // Port 0 lets the system pick a free port; the replies come back to it.
    if (! socket.bindToPort (0))
        return bridges;

    const auto request = makeSsdpSearchRequest();
    socket.write (ssdpGroup, ssdpPort, request.getData(), static_cast<int> (request.getSize()));

    const auto sent = juce::Time::getMillisecondCounter();
    char reply[replyBufferSize];

    // The window always lasts its full length: later replies may name further bridges.
    // (Unsigned differences stay right when the counter wraps.)
    while (juce::Time::getMillisecondCounter() - sent < listenWindowMs)
    {
        const int ready = DiscoveryCancellation::waitUntilReadable (socket.getRawSocketHandle(), readinessWaitMs);

        if (DiscoveryCancellation::isCancelled())
            break;

        if (ready < 0)
            DiscoveryCancellation::sleep (readinessWaitMs);   // a failing wait must not spin

        // A timeout or a failed wait goes back to the window check. As one wait lasts up to 300
        // ms, the loop can run past the 3000 ms window by about that much.
        if (ready != 1)
            continue;

        juce::String senderIp;
        int senderPort = 0;
        // With `false` the read returns what has arrived instead of waiting for a full buffer. The
        // parser is given the length, so the buffer needs no terminating zero.
        const int length = socket.read (reply, replyBufferSize - 1, false, senderIp, senderPort);

        if (length <= 0)
            continue;

        const auto bridge = parseSsdpReply (reply, static_cast<size_t> (length), senderIp);

        // Devices may answer a search for everything several times, so repeats are expected here.
        if (! bridge || ! isUsableBridgeAddress (bridge->ip) || seen.contains (bridge->ip))
            continue;

        seen.add (bridge->ip);
        bridges.push_back (*bridge);
    }

    return bridges;
}

} // namespace korvalin
