#include "platform/net/HostLookup.h"
#include "support/ScopedNoFreeDescriptors.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

TEST (HostLookup, NumericAddressesAreKnownWithOrWithoutAScope)
{
    for (const char* numeric : { "192.168.1.20", "::1", "fe80::1", "fe80::1%1", "fe80::1%lo" })
        EXPECT_TRUE (isNumericHostAddress (numeric)) << numeric;

    for (const char* name : { "", "bridge.local", "192.168.1.300", "::1::2", "[::1]", "fe80::1%", "1.2.3.4 " })
        EXPECT_FALSE (isNumericHostAddress (name)) << name;
}

// The lookup tool prints a link-local address with its scope; that address is one to connect to.
TEST (HostLookup, AScopedLinkLocalAddressIsKept)
{
    std::vector<std::string> addresses;
    ASSERT_EQ (lookUpHost ("fe80::1%lo", 5000, nullptr, addresses), HostLookup::found);
    ASSERT_EQ (addresses.size(), 1u);
    EXPECT_TRUE (addresses.front() == "fe80::1%1" || addresses.front() == "fe80::1%lo") << addresses.front();
}

// A lookup that cannot even start is a failure of its own, not a name without an address.
TEST (HostLookup, ALookupThatCannotStartFails)
{
    std::vector<std::string> addresses { "left over" };
    test::ScopedNoFreeDescriptors noDescriptors;
    ASSERT_TRUE (noDescriptors.isActive());
    EXPECT_EQ (lookUpHost ("bridge.korvalin.test", 5000, nullptr, addresses), HostLookup::failed);
    EXPECT_TRUE (addresses.empty());
}

} // namespace
} // namespace korvalin
