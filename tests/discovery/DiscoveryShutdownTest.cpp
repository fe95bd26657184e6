#include "engine/discovery/BridgeDiscovery.h"
#include "support/FakeMdnsResponder.h"
#include "support/FakeSsdpResponder.h"
#include "support/IsolatedNetwork.h"
#include "support/WaitFor.h"
#include "ui/panels/PanelWorkers.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>

using namespace korvalin;
using namespace korvalin::test;

namespace
{
enum class SearchPhase { browsing, resolving, listening };

const char* nameOf (SearchPhase phase)
{
    switch (phase)
    {
        case SearchPhase::browsing:  return "browsing";
        case SearchPhase::resolving: return "resolving";
        case SearchPhase::listening: return "listening";
    }

    return "?";
}

std::ostream& operator<< (std::ostream& out, SearchPhase phase) { return out << nameOf (phase); }

/** Starts a bridge search on a panel worker, waits until it is in the given phase, shuts the framework
    down and ends the process: 0 when the shutdown, which waits for the worker, returned within 400 ms. */
[[noreturn]] void closeWhileSearching (SearchPhase phase)
{
    // Instances whose hosts never get an address: every resolve waits its whole time.
    std::vector<FakeMdnsService> services;

    for (int i = 0; i < 6; ++i)
    {
        FakeMdnsService s;
        s.instanceName = "Hue " + std::to_string (i) + "._hue._tcp.local";
        s.hostName = "hue-" + std::to_string (i) + ".local";
        s.addressesWithBrowse = false;
        services.push_back (s);
    }

    FakeMdnsResponder mdns (services);
    FakeSsdpResponder printer ("HTTP/1.1 200 OK\r\nSERVER: CUPS/2.4 UPnP/1.0\r\nST: upnp:rootdevice\r\n\r\n", "127.0.0.4");
    std::atomic<bool> searchEnded { false };

    PanelWorkers::launch ([&searchEnded]
    {
        discoverBridges();
        searchEnded = true;
    });

    bool reached = false;

    switch (phase)
    {
        case SearchPhase::browsing:
            reached = waitFor ([&] { return mdns.countQuestions (DnsType::ptr, "_hue._tcp.local") > 0; }, 5000);
            break;
        case SearchPhase::resolving:
            reached = waitFor ([&] { return mdns.countQuestions (DnsType::a, services[0].hostName) > 0; }, 10000);
            break;
        case SearchPhase::listening:
            reached = waitFor ([&] { return ! printer.receivedSearches().empty(); }, 20000);
            break;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::DeletedAtShutdown::deleteAll();
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - started;

    std::fprintf (stderr, "%s: phase reached %d, search ended %d, shutdown took %.1f ms\n",
                  nameOf (phase), reached ? 1 : 0, searchEnded.load() ? 1 : 0, waitedMs);
    std::_Exit (reached && searchEnded && waitedMs < 400.0 ? 0 : 1);
}

class ClosingDuringABridgeSearch : public IsolatedNetworkTest, public ::testing::WithParamInterface<SearchPhase> {};

// The framework's shutdown runs in a process of its own, as it ends everything of the framework.
TEST_P (ClosingDuringABridgeSearch, EndsTheSearchAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (closeWhileSearching (GetParam()), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (Phases, ClosingDuringABridgeSearch,
                          ::testing::Values (SearchPhase::browsing, SearchPhase::resolving, SearchPhase::listening),
                          [] (const auto& caseInfo) { return std::string (nameOf (caseInfo.param)); });
} // namespace
