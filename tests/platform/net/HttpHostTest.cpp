#include "platform/net/HttpHost.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
TEST (HttpHost, TheHostHeaderBracketsIpv6AndNamesOnlyAPortOtherThan443)
{
    EXPECT_EQ (hostHeaderValue ("192.168.1.2", 443), "192.168.1.2");
    EXPECT_EQ (hostHeaderValue ("192.168.1.2", 8443), "192.168.1.2:8443");
    EXPECT_EQ (hostHeaderValue ("fe80::1", 443), "[fe80::1]");
    EXPECT_EQ (hostHeaderValue ("[fe80::1]", 80), "[fe80::1]:80");
}

// The zone names an interface of the sending computer only, so it stays out of what the server reads.
TEST (HttpHost, TheHostHeaderLeavesOutAnIpv6Zone)
{
    EXPECT_EQ (hostHeaderValue ("fe80::1%lo", 443), "[fe80::1]");
    EXPECT_EQ (hostHeaderValue ("[fe80::1%2]", 443), "[fe80::1]");
    EXPECT_EQ (hostHeaderValue ("[fe80::1%lo]", 8443), "[fe80::1]:8443");
}

TEST (HttpHost, ALookupTakesAnIpv6AddressWithoutItsBrackets)
{
    EXPECT_EQ (addressForLookup ("[::1]"), "::1");
    EXPECT_EQ (addressForLookup ("::1"), "::1");
    EXPECT_EQ (addressForLookup ("bridge.local"), "bridge.local");
    EXPECT_EQ (addressForLookup ("[::1"), "[::1");
}

} // namespace
