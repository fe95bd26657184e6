#include "ui/update/UpdateReply.h"

#include "engine/bridge/StrictJson.h"
#include "ui/update/ShowableVersion.h"

namespace korvalin
{

namespace
{
    juce::String memberText (const juce::var& reply, const char* name)
    {
        const auto& value = reply[name];

        if (value.isObject() || value.isArray())
            return {};

        return value.toString();
    }
}

std::optional<UpdateReply> parseUpdateReply (const juce::String& body)
{
    juce::var reply;

    if (! parseStrictJson (body, reply) || ! reply.isObject())
        return std::nullopt;

    UpdateReply result { memberText (reply, "version"), memberText (reply, "url") };

    // A version that cannot show as one short line would garble the notice: the reply is unreadable.
    if (result.version.isEmpty() || ! isShowableVersion (result.version))
        return std::nullopt;

    return result;
}

} // namespace korvalin
