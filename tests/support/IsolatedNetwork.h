#pragma once

#include <gtest/gtest.h>

#include <string>

namespace korvalin::test
{

/** Empty when this process runs in a network namespace whose only interface is loopback (so
    nothing it sends, multicast included, can leave the machine); otherwise why not.
*/
std::string whyNetworkIsNotIsolated();

/** Base of every test that multicasts: it fails before its body runs unless the network is
    isolated. Such tests run under tests/support/run-in-network-namespace.sh.
*/
class IsolatedNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

} // namespace korvalin::test
