/*
 * Decides whether the process is confined to loopback by two checks, first the interface names and
 * then the addresses. The first finding ends the search and becomes the failure text that the test
 * fixture prints.
 */
#include "support/IsolatedNetwork.h"

#include <juce_core/juce_core.h>

namespace korvalin::test
{

std::string whyNetworkIsNotIsolated()
{
    // /proc/self/net belongs to this process's network namespace (unlike /sys/class/net).
    juce::StringArray lines;
    juce::File ("/proc/self/net/dev").readLines (lines);

    // The file opens with two header lines, so fewer than three lines means no interface was
    // listed, and that counts as not isolated.
    if (lines.size() < 3)
        return "cannot read the interface list from /proc/self/net/dev";

    for (int i = 2; i < lines.size(); ++i)
    {
        const auto name = lines[i].upToFirstOccurrenceOf (":", false, false).trim();

        if (name.isNotEmpty() && name != "lo")
            return "interface " + name.toStdString() + " is reachable from this network namespace";
    }

    for (const auto& address : juce::IPAddress::getAllAddresses (true))
    {
        const bool loopback = address.isIPv6 ? address == juce::IPAddress::local (true) : address.address[0] == 127;

        if (! loopback)
            return "address " + address.toString().toStdString() + " is not a loopback address";
    }

    return {};
}

void IsolatedNetworkTest::SetUp()
{
    const auto why = whyNetworkIsNotIsolated();
    ASSERT_TRUE (why.empty()) << "This test multicasts and runs only inside its own network namespace "
                                 "(tests/support/run-in-network-namespace.sh): " << why;
}

} // namespace korvalin::test
