/*
 * Pairs with a bridge and lists its entertainment areas, turning the JSON replies into plain
 * structures. The two functions that use the network block for one HTTPS request and pass the
 * reply text to a parser, which itself needs no network. A reply of another shape makes the
 * parsers return false or an empty list. Nothing is kept between calls.
 */
#include "engine/bridge/BridgeRequests.h"

#include "engine/bridge/HttpsClient.h"
#include "engine/bridge/StrictJson.h"

#include <cmath>

namespace korvalin
{

namespace
{
    bool holdsObject (const juce::var& value) noexcept
    {
        return value.getDynamicObject() != nullptr;
    }

    // Numbers beyond the 32-bit range are clamped rather than cast, which would be undefined.
    int32_t toInt32 (const juce::var& value)
    {
        double number = 0.0;

        if (value.isInt() || value.isBool())
            return static_cast<int32_t> (static_cast<int> (value));

        if (value.isInt64() || value.isDouble())
            number = static_cast<double> (value);
        else if (value.isString())
            number = value.toString().getDoubleValue();

        // NaN compares false against both limits, so clamping would let it through to the cast.
        if (std::isnan (number))
            return 0;

        // The fraction is cut off, not rounded: "12.9" gives 12, and 5000000000 gives 2147483647.
        // Values of other kinds arrive here as 0.
        return static_cast<int32_t> (juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (number)));
    }
}

juce::String entertainmentConfigurationPath (const juce::String& configurationId)
{
    return juce::String (BridgeRequest::areasPath) + "/" + configurationId;
}

PairResult pairWithBridge (const juce::String& bridgeAddress, const CancelSignal* stop)
{
    PairResult result;
    const auto address = bridgeAddress.trim();

    if (address.isEmpty())
    {
        result.error = "no bridge IP";
        return result;
    }

    juce::String reply, error;
    const bool succeeded = httpsPost (address, BridgeRequest::pairPath, BridgeRequest::pairBody, reply, error, stop);

    if (! succeeded)
    {
        result.error = error;
        return result;
    }

    // A refusal counts as recognised too, so this return also covers a result that carries the
    // bridge's error text.
    if (parsePairReply (reply, result))
        return result;

    // Quotes at most 120 characters, which keeps a long foreign reply out of the message.
    result.error = reply.isNotEmpty() ? "unexpected response: " + reply.substring (0, 120)
                                      : juce::String ("no response from bridge");
    return result;
}

bool parsePairReply (const juce::String& replyText, PairResult& result)
{
    juce::var reply;

    // The reply must be a non-empty array, and only its first entry is looked at.
    if (! parseStrictJson (replyText, reply) || ! reply.isArray() || reply.size() == 0)
        return false;

    const auto& first = reply[0];

    if (! holdsObject (first))
        return false;

    const auto success = first["success"];

    // A "success" array is taken as granted as well, with whatever members it lacks left empty.
    if (holdsObject (success) || success.isArray())
    {
        result.ok = true;
        result.username = success["username"].toString();
        result.clientKey = success["clientkey"].toString();
        return true;
    }

    // Reached only without a usable "success", so an entry holding both members counts as granted.
    const auto error = first["error"];

    if (holdsObject (error))
    {
        const auto* object = error.getDynamicObject();
        result.error = object->hasProperty ("description") ? error["description"].toString()
                                                           : juce::String ("link button not pressed");
        return true;
    }

    return false;
}

std::vector<EntertainmentArea> parseEntertainmentAreas (const juce::String& replyText)
{
    std::vector<EntertainmentArea> areas;
    juce::var reply;

    if (! parseStrictJson (replyText, reply) || ! holdsObject (reply) || ! reply.getDynamicObject()->hasProperty ("data"))
        return areas;

    const auto* data = reply["data"].getArray();

    if (data == nullptr)
        return areas;

    for (const auto& element : *data)
    {
        EntertainmentArea area;

        if (holdsObject (element) && element.getDynamicObject()->hasProperty ("id"))
            area.id = element["id"].toString();

        // An element that is no object yields void here, takes the default name and is dropped at
        // the end for its empty id.
        const auto metadata = element["metadata"];

        if (holdsObject (metadata) && metadata.getDynamicObject()->hasProperty ("name"))
            area.name = metadata["name"].toString();
        else
            area.name = "Entertainment area";

        if (const auto* channels = element["channels"].getArray())
        {
            area.channelIds.reserve (static_cast<size_t> (channels->size()));

            for (const auto& channel : *channels)
            {
                // A channel without an id still takes a place, as 0, so positions keep the
                // bridge's order: ids 3, none, 5 give 3, 0, 5.
                const bool hasId = holdsObject (channel) && channel.getDynamicObject()->hasProperty ("channel_id");
                area.channelIds.push_back (hasId ? toInt32 (channel["channel_id"]) : 0);
            }
        }

        // The id is what a configuration's path is built from, so an area without one is left out.
        if (area.id.isNotEmpty())
            areas.push_back (std::move (area));
    }

    return areas;
}

std::vector<EntertainmentArea> fetchEntertainmentAreas (const juce::String& bridgeAddress,
                                                        const juce::String& applicationKey,
                                                        const CancelSignal* stop)
{
    juce::String reply, error;

    // The error text is dropped here: to the caller, a failed request looks the same as a bridge
    // without areas.
    if (! httpsGet (bridgeAddress, BridgeRequest::areasPath, applicationKey, reply, error, stop))
        return {};

    return parseEntertainmentAreas (reply);
}

} // namespace korvalin
