#include "engine/discovery/MdnsBridgeBrowser.h"
#include "support/FakeMdnsResponder.h"
#include "support/IsolatedNetwork.h"

#include <gtest/gtest.h>

using namespace korvalin;
using namespace korvalin::test;

namespace
{
// The announced addresses are never contacted; they only travel inside the answers.
FakeMdnsService service (const std::string& id, std::array<uint8_t, 4> address, bool addressWithBrowse)
{
    FakeMdnsService s;
    s.instanceName = "Philips Hue - " + id + "._hue._tcp.local";
    s.hostName = "hue-" + id + ".local";
    s.addresses = { address };
    s.bridgeId = "001788fffe" + id;
    s.addressesWithBrowse = addressWithBrowse;
    return s;
}

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

class MdnsBridgeBrowser : public IsolatedNetworkTest {};
} // namespace

TEST_F (MdnsBridgeBrowser, ListsAddressesFromBrowseAndResolveInAscendingTextOrder)
{
    // The .9 bridge's address comes only from resolving its instance; it is announced twice.
    const auto nine = service ("000009", { 192, 168, 1, 9 }, false);
    FakeMdnsResponder responder ({ nine, service ("000010", { 192, 168, 1, 10 }, true), nine });
    ASSERT_TRUE (responder.isListening());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto addresses = browseMdnsBridges();

    EXPECT_EQ (addresses, (std::vector<juce::String> { "192.168.1.10", "192.168.1.9" }));
    EXPECT_GE (secondsSince (started), 2.45);

    // Every instance is resolved once, however often it was announced.
    EXPECT_EQ (responder.countQuestions (DnsType::srv, nine.instanceName), 1);
    EXPECT_EQ (responder.countQuestions (DnsType::srv, "Philips Hue - 000010._hue._tcp.local"), 1);
}

TEST_F (MdnsBridgeBrowser, AnInstanceThatCannotBeResolvedCostsAtMostTheResolveWait)
{
    auto silentHost = service ("00000A", { 192, 168, 1, 11 }, false);
    silentHost.addresses.clear();   // its host never gets an address
    FakeMdnsResponder responder ({ silentHost, service ("00000B", { 192, 168, 1, 12 }, true) });
    ASSERT_TRUE (responder.isListening());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto addresses = browseMdnsBridges();
    const auto seconds = secondsSince (started);

    EXPECT_EQ (addresses, (std::vector<juce::String> { "192.168.1.12" }));
    EXPECT_GE (seconds, 2.5 + 1.15);
    EXPECT_LT (seconds, 2.5 + 1.2 + 1.5);   // the other, answered resolve took no wait
}

TEST_F (MdnsBridgeBrowser, NoAnswerGivesNoAddressesAfterTheBrowseTime)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (browseMdnsBridges().empty());
    EXPECT_GE (secondsSince (started), 2.45);
}
