/*
 * Feeds hand-made records and service instances to the mDNS callbacks and checks what they gather,
 * without any network. Browse records add instance names and IPv4 addresses to an
 * MdnsBrowseContext, and a resolved instance adds its address to the same context. Addresses go
 * through addMdnsAddress, which drops duplicates and unusable ones. The resolve callback also
 * signals an event, so that a waiting caller is released even when the lookup failed.
 */
#include "engine/discovery/MdnsBridgeBrowser.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
// In a PTR record the name is the service type that was asked for, and the target is the instance
// that offers it.
DnsRecord ptr (const std::string& target)
{
    DnsRecord r;
    r.name = "_hue._tcp.local";
    r.type = DnsType::ptr;
    r.target = target;
    return r;
}

DnsRecord a (std::array<uint8_t, 4> address)
{
    DnsRecord r;
    r.name = "hue.local";
    r.type = DnsType::a;
    r.ipv4 = address;
    return r;
}

// Copies the addresses in the order the context holds them, so the comparison checks the order
// too.
std::vector<std::string> addressesOf (MdnsBrowseContext& context)
{
    return { context.addresses.begin(), context.addresses.end() };
}
} // namespace

TEST (MdnsBrowseCallbacks, AddressesComeOutOnceInAscendingTextOrder)
{
    MdnsBrowseContext context;
    addMdnsAddress (context, { 192, 168, 1, 9 });
    addMdnsAddress (context, { 192, 168, 1, 10 });
    addMdnsAddress (context, { 10, 0, 0, 1 });
    addMdnsAddress (context, { 192, 168, 1, 9 });

    EXPECT_EQ (addressesOf (context), (std::vector<std::string> { "10.0.0.1", "192.168.1.10", "192.168.1.9" }));
}

TEST (MdnsBrowseCallbacks, AddressesNoBridgeCanHaveAreLeftOut)
{
    MdnsBrowseContext context;

    // These are addresses starting with 0, the multicast range 224 to 239, and everything from 240
    // up, including broadcast. None of them can belong to a single host.
    for (const auto& address : { std::array<uint8_t, 4> { 0, 0, 0, 0 }, { 0, 10, 0, 1 }, { 224, 0, 0, 251 },
                                 { 239, 255, 255, 250 }, { 240, 1, 2, 3 }, { 255, 255, 255, 255 } })
        addMdnsAddress (context, address);

    // Loopback is kept, so a bridge on the same machine can be found.
    addMdnsAddress (context, { 127, 0, 0, 1 });

    EXPECT_EQ (addressesOf (context), (std::vector<std::string> { "127.0.0.1" }));
}

TEST (MdnsBrowseCallbacks, BrowseRecordsGiveNamesAndAddresses)
{
    MdnsBrowseContext context;
    auto records = std::make_unique<MdnsRecordList>();
    records->push_back (ptr ("Hue B._hue._tcp.local"));
    records->push_back (a ({ 192, 168, 1, 20 }));
    records->push_back (ptr (""));   // no target: no name
    records->push_back (ptr ("Hue A._hue._tcp.local"));
    records->push_back (ptr ("Hue B._hue._tcp.local"));

    // An SRV record in the same list must add neither a name nor an address, although it has a
    // target.
    DnsRecord srv;
    srv.type = DnsType::srv;
    srv.target = "other.local";
    records->push_back (srv);

    onMdnsBrowseRecord (MdnsStatus::success, &context, std::move (records));

    // Unlike addresses, names keep their order of arrival and their duplicates.
    EXPECT_EQ (context.instanceNames, (std::vector<std::string> { "Hue B._hue._tcp.local", "Hue A._hue._tcp.local", "Hue B._hue._tcp.local" }));
    EXPECT_EQ (addressesOf (context), (std::vector<std::string> { "192.168.1.20" }));
}

TEST (MdnsBrowseCallbacks, BrowseCallbacksWithoutSuccessChangeNothing)
{
    MdnsBrowseContext context;
    // The list holds usable records, so only the status can be the reason that nothing is added.
    auto records = std::make_unique<MdnsRecordList> (MdnsRecordList { ptr ("x._hue._tcp.local"), a ({ 1, 2, 3, 4 }) });
    onMdnsBrowseRecord (MdnsStatus::cancelled, &context, std::move (records));
    onMdnsBrowseRecord (MdnsStatus::cancelled, &context, nullptr);
    // Success without a context must be ignored too, as there is nowhere to store the record.
    onMdnsBrowseRecord (MdnsStatus::success, nullptr, std::make_unique<MdnsRecordList> (MdnsRecordList { a ({ 1, 2, 3, 4 }) }));

    EXPECT_TRUE (context.instanceNames.empty());
    EXPECT_TRUE (context.addresses.empty());
}

TEST (MdnsBrowseCallbacks, ResolveAddsTheAddressAndAlwaysSignals)
{
    MdnsBrowseContext context;

    auto instance = [] (bool hasAddress)
    {
        auto i = std::make_unique<MdnsServiceInstance>();
        i->instanceName = "Hue._hue._tcp.local";
        // The address itself is filled in either way, so the flag alone must decide whether it is
        // used.
        i->hasIpv4Address = hasAddress;
        i->ipv4Address = { 192, 168, 1, 30 };
        return i;
    };

    struct Case
    {
        MdnsStatus status;
        bool withInstance;
        bool withAddress;
        bool added;
    };

    // An address is added only when status, instance and address are all present. The last row has
    // a complete instance and fails on the status alone.
    const Case cases[] = {
        { MdnsStatus::success, true, true, true },
        { MdnsStatus::success, true, false, false },
        { MdnsStatus::success, false, false, false },
        { MdnsStatus::cancelled, false, false, false },
        { MdnsStatus::timedOut, false, false, false },
        { MdnsStatus::cancelled, true, true, false },
    };

    for (const auto& c : cases)
    {
        // The context is shared by the cases, so it is emptied for the size to speak of this case
        // only.
        context.addresses.clear();
        // With manual reset the event stays signalled until it is read below.
        juce::WaitableEvent resolved (true);
        MdnsResolveContext resolveContext { &context, &resolved };

        onMdnsResolved (c.status, &resolveContext, c.withInstance ? instance (c.withAddress) : nullptr);

        // A wait of 0 only looks at the event. The callback ran on this thread, so the signal must
        // already be there, also for failed lookups.
        EXPECT_TRUE (resolved.wait (0));
        EXPECT_EQ (context.addresses.size(), c.added ? 1u : 0u);
    }

    // Without a context nothing is touched, and a context without an event is fine too.
    onMdnsResolved (MdnsStatus::success, nullptr, instance (true));
    MdnsResolveContext noEvent { &context, nullptr };
    onMdnsResolved (MdnsStatus::success, &noEvent, instance (true));
    // The last case left the context empty, so the single address comes from the call without an
    // event and none from the call without a context.
    EXPECT_EQ (addressesOf (context), (std::vector<std::string> { "192.168.1.30" }));
}
