#pragma once

#include "platform/net/CancelSignal.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Fixed settings of every request to a bridge. */
namespace HttpsClientSettings
{
    inline constexpr const char* userAgent = "KorvalinSync/1.0";
    inline constexpr int port = 443;
    inline constexpr int resolveTimeoutMs = 4000;
    inline constexpr int connectTimeoutMs = 4000;
    inline constexpr int sendTimeoutMs = 8000;
    inline constexpr int receiveTimeoutMs = 8000;

    /** The whole exchange, from connecting to the body's end, may take no longer than its phases'
        time-outs together: a peer that keeps sending a byte now and then cannot hold a caller longer. */
    inline constexpr int totalTimeoutMs = connectTimeoutMs + sendTimeoutMs + receiveTimeoutMs;

    /** Far above any bridge's reply (the largest are a few hundred kilobytes); a longer reply fails. */
    inline constexpr size_t maxReplyBytes = 8 * 1024 * 1024;
}

/** The header lines of a request: Accept always, the application key when given, Content-Type with a body. */
juce::String buildRequestHeaders (const juce::String& applicationKey, bool hasBody);

/** Turns received body bytes into text: UTF-8 up to the first zero byte, invalid sequences replaced. */
juce::String decodeResponseBody (const juce::MemoryBlock& bytes);

/** One blocking HTTPS request to a bridge on port 443, verified against the bridge trust anchor.

    True when a response with a status from 200 to 299 arrived. `response` is written for every
    received response whatever its status; `error` only when the call fails. An exchange longer than
    the total time-out fails as a time-out, a reply body longer than maxReplyBytes as an invalid
    response; neither writes `response`. Once `stop` (when given) is cancelled, the request ends at
    its next wait as a failure, whatever phase it is in.
*/
bool httpsRequest (const juce::String& method, const juce::String& host, const juce::String& path,
                   const juce::String& applicationKey, const juce::MemoryBlock& body,
                   juce::String& response, juce::String& error, const CancelSignal* stop = nullptr);

bool httpsPost (const juce::String& host, const juce::String& path, const juce::String& body,
                juce::String& response, juce::String& error, const CancelSignal* stop = nullptr);

bool httpsGet (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               juce::String& response, juce::String& error, const CancelSignal* stop = nullptr);

/** The reply text is received and dropped. */
bool httpsPut (const juce::String& host, const juce::String& path, const juce::String& applicationKey,
               const juce::String& body, juce::String& error);

} // namespace korvalin
