/*
 * Prepares what an HTTPS request needs before any network traffic: a session checks its user agent
 * and starts the crypto library, and a connection copies the session's settings, so later changes
 * to the session do not reach it.
 */
#include "platform/net/HttpsSession.h"

#include "platform/net/HostAddress.h"

#include <psa/crypto.h>

namespace korvalin
{

HttpsSession::HttpsSession (const juce::String& agent)
    : userAgent (agent)
{
    // A CR or LF here would end the User-Agent header line early.
    bool agentUsable = true;

    for (auto c : agent)
        if (c < 0x20 || c == 0x7f)
            agentUsable = false;

    open = agentUsable && psa_crypto_init() == PSA_SUCCESS;
}

HttpsConnection::HttpsConnection (const HttpsSession& session, const juce::String& hostText, int portNumber)
    : userAgent (session.getUserAgent()),
      timeouts (session.getTimeouts()),
      trustAnchor (session.getTrustAnchor()),
      host (hostText),
      port (portNumber)
{
    const auto reading = readHost (hostText.toStdString());
    hostRefusal = reading.refusal;
    open = session.isOpen() && reading.form != HostForm::refused && portNumber > 0 && portNumber < 65536;
}

} // namespace korvalin
