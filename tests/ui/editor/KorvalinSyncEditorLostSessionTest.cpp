#include "support/FakeBridgeFixture.h"
#include "support/KorvalinSyncEditorTestAccess.h"
#include "support/MessageLoop.h"
#include "support/OpensslServer.h"
#include "support/ScopedUserHome.h"
#include "support/UdpRelay.h"
#include "support/WaitFor.h"
#include "ui/editor/StatusLineFit.h"

#include <gtest/gtest.h>

#include <iostream>

namespace korvalin
{
namespace
{

using test::FakeDtlsServer;
using test::pumpMessages;

constexpr int relayPort = 2100;  // the bridge's streaming port, as the streamer dials it
constexpr int peerPort = 2101;   // where the streaming peer really listens, behind the relay

/** The streaming side of the bridge behind the relay: it takes the session's packets, can end the session
    of its own accord, and takes a new handshake after that, while the relay keeps the streaming port open. */
class StreamPeer
{
public:
    virtual ~StreamPeer() = default;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual int packetCount() const = 0;

    /** Ends the established session; true once the peer has sent its close notification or fatal alert. */
    virtual bool endSession (FakeDtlsServer::Ending ending) = 0;
};

/** Our own fake bridge's DTLS server. */
class FakePeer : public StreamPeer
{
public:
    explicit FakePeer (test::FakeHueBridge& b) : bridge (b) {}

    bool start() override { return bridge.startDtls (peerPort); }
    void stop() override { bridge.stopDtls(); }
    int packetCount() const override { return static_cast<int> (bridge.getStream().getPackets().size()); }
    bool endSession (FakeDtlsServer::Ending ending) override { return bridge.getStream().endSession (ending); }

private:
    test::FakeHueBridge& bridge;
};

/** openssl s_server with the bridge's credentials. "r" on its input asks for a renegotiation, which the
    streamer refuses, and s_server ends the session with a fatal alert on hearing that; it then waits for
    the next client. (Over DTLS 1.2 its "q" closes the socket before the close notification could leave, so
    it cannot end a session with one.) */
class OpensslPeer : public StreamPeer
{
public:
    explicit OpensslPeer (const BridgeSettings& s) : settings (s) {}

    bool start() override
    {
        return server.start ("-dtls1_2 -nocert -accept 127.0.0.1:" + juce::String (peerPort) + " -psk " + settings.clientKey
                             + " -psk_identity " + settings.username + " -cipher PSK-AES128-GCM-SHA256")
            && server.waitForOutput ("ACCEPT", 5000);
    }

    void stop() override { server.stop(); }
    int packetCount() const override { return server.countInOutput ("HueStream"); }

    bool endSession (FakeDtlsServer::Ending ending) override
    {
        return ending == FakeDtlsServer::Ending::fatalAlert
            && server.send ("r")
            && server.waitForOutput ("no renegotiation", 5000);
    }

    std::string output() const { return server.getOutput(); }

private:
    BridgeSettings settings;
    test::OpensslServer server;
};

enum class PeerKind { fake, openssl };

struct LostSessionCase
{
    const char* name;
    PeerKind peer;
    FakeDtlsServer::Ending ending;
};

std::ostream& operator<< (std::ostream& out, const LostSessionCase& c) { return out << c.name; }

/** A plug-in editor streaming through a relay that holds the bridge's streaming port, so that a peer that
    ends its session or restarts is never heard of through a closed port. */
class KorvalinSyncEditorLostSession : public test::FakeBridgeFixture,
                                      public ::testing::WithParamInterface<LostSessionCase>
{
protected:
    void SetUp() override
    {
        test::FakeBridgeFixture::SetUp();

        if (HasFatalFailure())
            return;

        settings = bridge.makeStreamSettings();
        ASSERT_TRUE (bridge.writeBridgeFile());
        ASSERT_TRUE (relay.start (relayPort, peerPort));

        if (GetParam().peer == PeerKind::fake)
            peer = std::make_unique<FakePeer> (bridge);
        else
            peer = std::make_unique<OpensslPeer> (settings);

        processor = makeProcessorFor (juce::AudioProcessor::wrapperType_VST3);
        editor = std::make_unique<KorvalinSyncEditor> (*processor);
        access = std::make_unique<KorvalinSyncEditorTestAccess> (*editor);
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->disconnectBridge();

        access.reset();
        editor.reset();
        pumpMessages (10);
        processor.reset();

        if (peer != nullptr)
            peer->stop();

        relay.stop();
        test::FakeBridgeFixture::TearDown();
    }

    /** Refreshes every 10 ms, as the display would, until `condition` holds; the time taken, or -1. */
    template <typename Condition>
    int refreshUntil (Condition condition, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounter();
        const bool held = test::waitFor ([&]
        {
            editor->refreshFromProcessor();
            return condition();
        }, timeoutMs);

        return held ? static_cast<int> (juce::Time::getMillisecondCounter() - start) : -1;
    }

    juce::String status() const { return getStatusLineText (access->statusLabel()); }
    bool showsConnected() const { return status().startsWith ("STREAMING | bridge connected"); }

    std::string peerOutput() const
    {
        auto* openssl = dynamic_cast<OpensslPeer*> (peer.get());
        return openssl != nullptr ? openssl->output() : std::string();
    }

    test::ScopedUserHome home;
    test::UdpRelay relay;
    BridgeSettings settings;
    std::unique_ptr<StreamPeer> peer;
    std::unique_ptr<KorvalinSyncProcessor> processor;
    std::unique_ptr<KorvalinSyncEditor> editor;
    std::unique_ptr<KorvalinSyncEditorTestAccess> access;
};

TEST_P (KorvalinSyncEditorLostSession, TheStatusLeavesConnectedAndTheStreamComesBackByItself)
{
    ASSERT_TRUE (peer->start()) << peerOutput();

    access->connectButton().triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (processor->bus->isStreaming());
    ASSERT_GE (refreshUntil ([&] { return showsConnected(); }, 10000), 0) << status() << peerOutput();
    ASSERT_TRUE (test::waitFor ([&] { return peer->packetCount() >= 5; }, 5000)) << peerOutput();

    // The peer ends the session; the relay keeps the port open throughout.
    const auto ended = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (peer->endSession (GetParam().ending)) << peerOutput();
    const int noticedAfter = refreshUntil ([&] { return ! showsConnected(); }, 3000);
    ASSERT_GE (noticedAfter, 0) << "still " << status() << peerOutput();
    const auto noticedSinceEnding = static_cast<int> (juce::Time::getMillisecondCounter() - ended);
    EXPECT_LE (noticedSinceEnding, 1000);
    EXPECT_TRUE (status().startsWith ("connecting... ")) << status();
    EXPECT_FALSE (processor->bus->isBridgeConnected());
    RecordProperty ("lostSessionNoticedAfterMs", noticedSinceEnding);
    std::cout << GetParam().name << ": the status left \"bridge connected\" " << noticedSinceEnding
              << " ms after the peer ended the session" << std::endl;

    const int packetsBefore = peer->packetCount();

    // The peer takes new handshakes: the watchdog asks the bridge again and shakes hands anew, and packets
    // flow without anyone clicking.
    const int backAfter = refreshUntil ([&] { return showsConnected() && peer->packetCount() > packetsBefore; }, 15000);
    ASSERT_GE (backAfter, 0) << status() << peerOutput();
    EXPECT_TRUE (processor->bus->isStreaming());
    RecordProperty ("streamBackAfterMs", backAfter);
}

INSTANTIATE_TEST_SUITE_P (PeerAndEnding, KorvalinSyncEditorLostSession, ::testing::Values (
    LostSessionCase { "FakeBridgeCloseNotification", PeerKind::fake, FakeDtlsServer::Ending::closeNotification },
    LostSessionCase { "FakeBridgeFatalAlert", PeerKind::fake, FakeDtlsServer::Ending::fatalAlert },
    LostSessionCase { "OpensslFatalAlert", PeerKind::openssl, FakeDtlsServer::Ending::fatalAlert }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

} // namespace
} // namespace korvalin
