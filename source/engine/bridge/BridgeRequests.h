#pragma once

#include "engine/bridge/EntertainmentArea.h"
#include "engine/bridge/PairResult.h"
#include "platform/net/CancelSignal.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace korvalin
{

/** Paths and bodies of the bridge's REST conversations, sent exactly as written. */
namespace BridgeRequest
{
    inline constexpr const char* pairPath = "/api";
    inline constexpr const char* pairBody = "{\"devicetype\":\"korvalin#plugin\",\"generateclientkey\":true}";
    inline constexpr const char* areasPath = "/clip/v2/resource/entertainment_configuration";
    inline constexpr const char* startStreamBody = "{\"action\":\"start\"}";
    inline constexpr const char* stopStreamBody = "{\"action\":\"stop\"}";
}

/** The path of one entertainment configuration, for the stream start and stop requests. */
juce::String entertainmentConfigurationPath (const juce::String& configurationId);

/** Asks the bridge for an application key and client key; blocks for one HTTPS request, which ends as a
    failed request once stop (when given) is cancelled. */
PairResult pairWithBridge (const juce::String& bridgeAddress, const CancelSignal* stop = nullptr);

/** Reads the bridge's pairing reply into result; true when it was recognised (granted or refused). */
bool parsePairReply (const juce::String& replyText, PairResult& result);

/** The entertainment configurations of a bridge reply; empty when the reply has another shape. */
std::vector<EntertainmentArea> parseEntertainmentAreas (const juce::String& replyText);

/** Lists the bridge's entertainment configurations; empty on any failure. Blocks for one HTTPS request,
    which ends as a failed request once stop (when given) is cancelled. */
std::vector<EntertainmentArea> fetchEntertainmentAreas (const juce::String& bridgeAddress,
                                                        const juce::String& applicationKey,
                                                        const CancelSignal* stop = nullptr);

} // namespace korvalin
