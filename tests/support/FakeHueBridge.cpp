/*
 * Plays a bridge for tests, with an HTTPS interface and a DTLS stream that share one pair of
 * credentials. respond() runs on the HTTPS server's thread and handles pairing, the list of areas
 * and the start and stop actions, while tests change the same state from their own threads under
 * `lock`. A start action is only recorded and reported to the observer; the DTLS server is
 * controlled separately through startDtls() and stopDtls(). makeStreamSettings() and
 * writeBridgeFile() give a client settings that match the current state.
 */
#include "FakeHueBridge.h"

#include "engine/bridge/BridgeTrustAnchor.h"
#include "engine/bridge/DtlsStreamer.h"
#include "processor/files/BridgeFile.h"

#include <cstdlib>

namespace korvalin::test
{

namespace
{
    const juce::String areasPath ("/clip/v2/resource/entertainment_configuration");

    std::string toJson (const juce::var& value)
    {
        return juce::JSON::toString (value, true).toStdString();
    }

    juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        // The object is reference-counted, and the var returned below takes over its ownership.
        auto* object = new juce::DynamicObject();

        for (const auto& member : members)
            object->setProperty (member.first, member.second);

        return juce::var (object);
    }

    // Builds a body with one entry in "errors" and an empty "data" array, the same two members as
    // the success replies for areas.
    std::string errorReply (int status, const juce::String& description)
    {
        const auto body = makeObject ({ { "errors", juce::Array<juce::var> { makeObject ({ { "description", description } }) } },
                                        { "data", juce::Array<juce::var>() } });
        return FakeHttpsServer::makeResponse (status, toJson (body));
    }
}

FakeHueBridge::FakeHueBridge()
    : authority (std::make_unique<TestCertificateAuthority> ("Korvalin Test Bridge Root"))
{
    // The responder given to the server stays the same for good; respond() itself looks up a
    // custom one. It captures `this`, so the server must be stopped before the members go.
    https = std::make_unique<FakeHttpsServer> (authority->issueServerCertificate (bridgeId),
                                               [this] (const HttpExchange& request) { return respond (request); });

    areas.push_back ({ "4f1e9a52-7b1c-4d8e-9a3f-0c2b6d5e8f71", "Living room", { 0, 1, 2 } });
    areas.push_back ({ "a7c3e0d9-2f64-4b1a-8e5d-93f0b2c4d6e8", "Studio", { 5, 6 } });
}

FakeHueBridge::~FakeHueBridge()
{
    // Both servers are stopped first, so that neither thread can reach members that are being
    // destroyed.
    stopDtls();
    stopHttps();
}

bool FakeHueBridge::startHttps (int port, const juce::String& address)
{
    return https->start (port, address);
}

void FakeHueBridge::stopHttps()
{
    https->stop();
}

bool FakeHueBridge::startDtls (int port, const juce::String& address)
{
    // The application key serves as the PSK identity and the client key, turned into bytes, as the
    // PSK. They are read only here: after setCredentials() the HTTPS side uses the new pair at
    // once, but the DTLS side needs another startDtls().
    dtls.setCredentials (getApplicationKey(), hexToBytes (getClientKey()));
    return dtls.start (port, address);
}

void FakeHueBridge::stopDtls()
{
    dtls.stop();
}

juce::String FakeHueBridge::getApplicationKey() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return applicationKey;
}

juce::String FakeHueBridge::getClientKey() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return clientKey;
}

void FakeHueBridge::setCredentials (const juce::String& newApplicationKey, const juce::String& newClientKey)
{
    // Both keys change under one lock, so a pairing reply cannot mix an old key with a new one.
    const std::lock_guard<std::mutex> guard (lock);
    applicationKey = newApplicationKey;
    clientKey = newClientKey;
}

void FakeHueBridge::setLinkButtonPressed (bool pressed)
{
    const std::lock_guard<std::mutex> guard (lock);
    linkButtonPressed = pressed;
}

void FakeHueBridge::setEntertainmentAreas (std::vector<EntertainmentArea> newAreas)
{
    const std::lock_guard<std::mutex> guard (lock);
    areas = std::move (newAreas);
}

juce::String FakeHueBridge::getLastStreamAction (const juce::String& configurationId) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = streamActions.find (configurationId);
    // Empty when no valid action has been received for that area.
    return found != streamActions.end() ? found->second : juce::String();
}

void FakeHueBridge::goSilent()
{
    // Connections are accepted and their bytes read and dropped, so a client's TLS hello is never
    // answered. The server handles one connection at a time, so a further client waits until this
    // one leaves or the server stops.
    https->setRawPeer ([this] (juce::StreamingSocket& client, const std::atomic<bool>& running)
    {
        ++silentConnections;
        char ignored[256];

        while (running)
        {
            const int ready = client.waitUntilReady (true, 20);

            // A socket that is ready but yields no bytes has been closed at the other end.
            if (ready < 0 || (ready > 0 && client.read (ignored, sizeof (ignored), false) <= 0))
                break;   // the client let go
        }
    });
}

void FakeHueBridge::setResponder (FakeHttpsServer::Responder responder)
{
    const std::lock_guard<std::mutex> guard (lock);
    customResponder = std::move (responder);
}

// Describes the first area only: with the default areas that is "Living room", with 3 channels and
// the ids 0, 1 and 2. With no areas it gives the id "none" and a single channel 0, so the channel
// count is still 1.
BridgeSettings FakeHueBridge::makeStreamSettings() const
{
    const std::lock_guard<std::mutex> guard (lock);
    BridgeSettings settings;
    settings.bridgeIp = "127.0.0.1";
    settings.username = applicationKey;
    settings.clientKey = clientKey;
    settings.entertainmentConfigId = areas.empty() ? juce::String ("none") : areas.front().id;
    settings.channelCount = areas.empty() ? 1 : static_cast<int> (areas.front().channelIds.size());

    for (int i = 0; i < settings.channelCount; ++i)
        settings.channelIds[i] = static_cast<uint8_t> (areas.empty() ? 0 : areas.front().channelIds[static_cast<size_t> (i)]);

    return settings;
}

bool FakeHueBridge::writeBridgeFile (const juce::String& address) const
{
    // makeStreamSettings() takes the lock itself and returns a copy, so this method must not hold
    // the lock, and the file is written without it.
    auto settings = makeStreamSettings();
    settings.bridgeIp = address;
    juce::Array<int> ids;

    for (int i = 0; i < settings.channelCount; ++i)
        ids.add (settings.channelIds[i]);

    // The namespace is needed because this member function hides the free function of the same
    // name.
    return korvalin::writeBridgeFile (settings.bridgeIp, settings.username, settings.clientKey,
                                      settings.entertainmentConfigId, ids).wasOk();
}

// The observer is called from respond() with `lock` held, so it must not call methods of this
// object that take the lock; the mutex is not recursive and would deadlock.
void FakeHueBridge::setStreamActionObserver (std::function<void (const juce::String&)> observer)
{
    const std::lock_guard<std::mutex> guard (lock);
    streamActionObserver = std::move (observer);
}

std::string FakeHueBridge::respond (const HttpExchange& request)
{
    // A custom responder replaces all the answers below. It is copied and called without the lock,
    // so it may use this object's methods.
    FakeHttpsServer::Responder custom;
    {
        const std::lock_guard<std::mutex> guard (lock);
        custom = customResponder;
    }

    if (custom)
        return custom (request);

    // Held until the reply is built, so each request sees one consistent state.
    const std::lock_guard<std::mutex> guard (lock);

    // Handled before the key check, because a client that is still pairing has no key to send.
    if (request.method == "POST" && request.path == "/api")
    {
        juce::var reply;

        // Both outcomes are sent with status 200; only the "error" or "success" member in the body
        // tells them apart.
        if (! linkButtonPressed)
            reply = juce::Array<juce::var> { makeObject ({ { "error", makeObject ({ { "type", 101 }, { "address", "" },
                                                                                    { "description", "link button not pressed" } }) } }) };
        else
            reply = juce::Array<juce::var> { makeObject ({ { "success", makeObject ({ { "username", applicationKey },
                                                                                      { "clientkey", clientKey } }) } }) };

        return FakeHttpsServer::makeResponse (200, toJson (reply));
    }

    // Checked before the key, so an unknown path gives 404 even to a client without a valid key.
    if (! request.path.startsWith (areasPath))
        return errorReply (404, "resource not found");

    if (request.getHeader ("hue-application-key") != applicationKey)
        return errorReply (403, "unauthorized user");

    if (request.method == "GET" && request.path == areasPath)
    {
        juce::Array<juce::var> data;

        for (const auto& area : areas)
        {
            juce::Array<juce::var> channels;

            for (auto channelId : area.channelIds)
                channels.add (makeObject ({ { "channel_id", channelId } }));

            data.add (makeObject ({ { "id", area.id }, { "type", "entertainment_configuration" },
                                    { "metadata", makeObject ({ { "name", area.name } }) },
                                    { "channels", channels } }));
        }

        return FakeHttpsServer::makeResponse (200, toJson (makeObject ({ { "errors", juce::Array<juce::var>() }, { "data", data } })));
    }

    if (request.method == "PUT" && request.path.startsWith (areasPath + "/"))
    {
        // All that follows the slash is taken as the id and must equal an area's id exactly.
        const auto id = request.path.fromFirstOccurrenceOf (areasPath + "/", false, false);
        bool known = false;

        for (const auto& area : areas)
            known = known || area.id == id;

        if (! known)
            return errorReply (404, "resource not found");

        // A body that is not valid JSON, or has no "action", gives an empty string here and so
        // ends in the 400 reply.
        const auto action = juce::JSON::parse (request.getBodyText())["action"].toString();

        if (action != "start" && action != "stop")
            return errorReply (400, "invalid action");

        // Only the latest action for each area is kept. It is stored before the observer is called
        // and before the client gets its reply.
        streamActions[id] = action;

        if (streamActionObserver)
            streamActionObserver (action);

        const auto reply = makeObject ({ { "errors", juce::Array<juce::var>() },
                                         { "data", juce::Array<juce::var> { makeObject ({ { "rid", id }, { "rtype", "entertainment_configuration" } }) } } });
        return FakeHttpsServer::makeResponse (200, toJson (reply));
    }

    // Reached with a valid key but an unsupported combination, such as a GET for a single area or
    // a DELETE.
    return errorReply (405, "method not allowed");
}

//==================================================================================================
TrustAnchorOverride::TrustAnchorOverride (const TestCertificateAuthority& authority)
    : variable (bridgeTrustAnchorVariable, file.getFile().getFullPathName().toRawUTF8())
{
    // The initialiser above has already used the file's path, so `file` must be declared before
    // `variable` in the class. The certificate is in place only once this constructor returns, so
    // code that reads the trust anchor has to run after that.
    authority.writeCertificateFile (file.getFile());
}

} // namespace korvalin::test
