#pragma once

#include "FakeDtlsServer.h"
#include "FakeHttpsServer.h"
#include "ScopedEnvironmentVariable.h"
#include "TestCertificateAuthority.h"

#include "engine/bridge/BridgeSettings.h"
#include "engine/bridge/EntertainmentArea.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvalin::test
{

/** A Hue bridge on loopback for tests: the REST side over HTTPS (pairing, entertainment configurations,
    stream start and stop) with a certificate from its own test authority, and the streaming side over
    DTLS 1.2 PSK. Each side starts and stops on its own; requests and packets are recorded thread-safely.

    A test points the HTTPS client at the authority with KORVALIN_BRIDGE_CA_FILE (see TrustAnchorOverride). */
class FakeHueBridge
{
public:
    FakeHueBridge();
    ~FakeHueBridge();

    /** The REST side on address:port (port 0 picks a free one). */
    bool startHttps (int port = 443, const juce::String& address = "127.0.0.1");
    void stopHttps();
    int getHttpsPort() const noexcept { return https->getPort(); }

    /** The streaming side, accepting the application key and client key this bridge hands out. */
    bool startDtls (int port = 2100, const juce::String& address = "127.0.0.1");
    void stopDtls();

    const TestCertificateAuthority& getCertificateAuthority() const noexcept { return *authority; }
    const juce::String& getBridgeId() const noexcept { return bridgeId; }

    /** The credentials pairing hands out; the streaming side accepts only these. Change before startDtls. */
    juce::String getApplicationKey() const;
    juce::String getClientKey() const;
    void setCredentials (const juce::String& applicationKey, const juce::String& clientKeyHex);

    /** While not pressed, pairing is refused with error 101 "link button not pressed". */
    void setLinkButtonPressed (bool pressed);

    void setEntertainmentAreas (std::vector<EntertainmentArea> areas);

    /** The last action ("start" or "stop") a PUT sent to that configuration, or empty. */
    juce::String getLastStreamAction (const juce::String& configurationId) const;

    /** Told every stream action ("start" or "stop") the bridge takes, before it replies (nullptr for none). */
    void setStreamActionObserver (std::function<void (const juce::String& action)> observer);

    /** Replaces the bridge's REST behaviour with raw replies of the test's own (nullptr restores it). */
    void setResponder (FakeHttpsServer::Responder responder);

    /** From now on the REST side takes every connection and never says a word, until the client lets go. */
    void goSilent();

    /** Connections taken since the bridge went silent. */
    int getSilentConnectionCount() const noexcept { return silentConnections.load(); }

    std::vector<HttpExchange> getRequests() const { return https->getExchanges(); }
    int getFailedTlsHandshakeCount() const noexcept { return https->getFailedHandshakeCount(); }

    FakeDtlsServer& getStream() noexcept { return dtls; }

    /** Settings that stream to this bridge's first entertainment area on 127.0.0.1. */
    BridgeSettings makeStreamSettings() const;

    /** Writes the user's bridge file so that a processor connecting from it streams with makeStreamSettings(),
        to the bridge under the given address (a name for 127.0.0.1 that the test's name server knows, say). */
    bool writeBridgeFile (const juce::String& address = "127.0.0.1") const;

private:
    std::string respond (const HttpExchange& request);

    std::unique_ptr<TestCertificateAuthority> authority;
    juce::String bridgeId { "001788fffe4a5b6c" };
    std::unique_ptr<FakeHttpsServer> https;
    FakeDtlsServer dtls;

    mutable std::mutex lock;
    juce::String applicationKey { "kvTestApplicationKey-0123456789abcdefghij" };
    juce::String clientKey { "00112233445566778899AABBCCDDEEFF" };
    bool linkButtonPressed = false;
    std::vector<EntertainmentArea> areas;
    std::map<juce::String, juce::String> streamActions;
    FakeHttpsServer::Responder customResponder;
    std::function<void (const juce::String&)> streamActionObserver;
    std::atomic<int> silentConnections { 0 };
};

/** Points the HTTPS client at a test authority for the lifetime of the object, through the
    environment variable; set it before any request thread starts. */
class TrustAnchorOverride
{
public:
    explicit TrustAnchorOverride (const TestCertificateAuthority& authority);

private:
    juce::TemporaryFile file { ".pem" };
    ScopedEnvironmentVariable variable;
};

} // namespace korvalin::test
