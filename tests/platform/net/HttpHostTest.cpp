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

TEST (HttpHost, ALookupTakesAnIpv6AddressWithoutItsBrackets)
{
    EXPECT_EQ (addressForLookup ("[::1]"), "::1");
    EXPECT_EQ (addressForLookup ("::1"), "::1");
    EXPECT_EQ (addressForLookup ("bridge.local"), "bridge.local");
    EXPECT_EQ (addressForLookup ("[::1"), "[::1");
}

TEST (HttpHost, AUsableHostIsAtMost253BytesOfNameOrAddressCharacters)
{
    EXPECT_TRUE (isUsableHost (juce::String::repeatedString ("a", 253)));
    EXPECT_FALSE (isUsableHost (juce::String::repeatedString ("a", 254)));

    for (const auto* host : { "under_score", "bridge-1.local", "192.168.1.2", "[fe80::1]", "fe80::1" })
        EXPECT_TRUE (isUsableHost (host)) << host;

    for (const auto* host : { "", "a b", "host/path", "user@host", "host\r\n" })
        EXPECT_FALSE (isUsableHost (host)) << host;

    EXPECT_FALSE (isUsableHost (juce::String (juce::CharPointer_UTF8 ("b\xc3\xbc" "cher.example"))));
}
} // namespace
