/*
 * Runs each address of a table through both forms of isUsableBridgeAddress, four bytes and text,
 * and expects the same answer from both.
 */
#include "engine/discovery/UsableBridgeAddress.h"

#include <gtest/gtest.h>

using namespace korvalin;

namespace
{
struct AddressCase
{
    std::array<uint8_t, 4> address;
    bool usable;
};

std::string dotted (const std::array<uint8_t, 4>& a)
{
    // to_string widens each byte to an int, so 192 becomes "192" and not a single character.
    return std::to_string (a[0]) + "." + std::to_string (a[1]) + "." + std::to_string (a[2]) + "." + std::to_string (a[3]);
}
} // namespace

TEST (UsableBridgeAddress, AllowsUnicastAndLoopbackButNotThisNetworkMulticastOrBroadcast)
{
    // In these rows the first byte decides: 1 to 223 is usable, 0 and 224 upward are not.
    const AddressCase cases[] = {
        { { 192, 168, 1, 9 }, true },
        { { 10, 0, 0, 1 }, true },
        { { 172, 16, 0, 1 }, true },
        { { 127, 0, 0, 1 }, true },        // loopback: a bridge on this machine (tests, simulators)
        { { 1, 0, 0, 0 }, true },
        { { 223, 255, 255, 255 }, true },
        { { 0, 0, 0, 0 }, false },
        { { 0, 1, 2, 3 }, false },         // all of 0.0.0.0/8
        { { 224, 0, 0, 251 }, false },     // the multicast DNS group
        { { 239, 255, 255, 250 }, false }, // the SSDP group
        { { 240, 0, 0, 1 }, false },
        { { 255, 255, 255, 255 }, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isUsableBridgeAddress (c.address), c.usable) << dotted (c.address);
        EXPECT_EQ (isUsableBridgeAddress (juce::String (dotted (c.address))), c.usable) << dotted (c.address);
    }

    // Text is not trimmed first, so a leading blank is enough for refusal.
    for (const auto* text : { "", "bridge.local", "192.168.1", "192.168.1.256", "[fe80::1]", " 192.168.1.9" })
        EXPECT_FALSE (isUsableBridgeAddress (juce::String (text))) << text;
}
