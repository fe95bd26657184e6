#pragma once

#include "support/FakeHueBridge.h"
#include "support/IsolatedNetwork.h"

#include <gtest/gtest.h>

#include <memory>

namespace korvalin::test
{

/** A fake bridge on the real bridge ports (HTTPS 443 on 127.0.0.1, and DTLS 2100 when a test starts it),
    with the HTTPS client trusting the bridge's test authority. Runs only inside a network namespace of
    its own (tests/support/run-in-network-namespace.sh), where those ports are free to take. */
class FakeBridgeFixture : public IsolatedNetworkTest
{
protected:
    void SetUp() override
    {
        IsolatedNetworkTest::SetUp();

        if (HasFatalFailure())
            return;

        trust = std::make_unique<TrustAnchorOverride> (bridge.getCertificateAuthority());
        ASSERT_TRUE (bridge.startHttps()) << "port 443 on 127.0.0.1 is taken";
    }

    void TearDown() override
    {
        bridge.stopDtls();
        bridge.stopHttps();
        trust.reset();
    }

    FakeHueBridge bridge;
    std::unique_ptr<TrustAnchorOverride> trust;
};

} // namespace korvalin::test
