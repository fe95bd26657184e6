#include "processor/files/SavedBridgeSettings.h"
#include "processor/files/BridgeFile.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    /** The low eight bits of the decimal integer at the start of a text (white space and a minus sign
        allowed), for any number of digits: the framework's own conversion overflows on the longest ones. */
    uint8_t lowByteOfDecimalText (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        p += negative ? 1 : 0;
        unsigned int low = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            low = (low * 10 + static_cast<unsigned int> (*p - '0')) & 0xff;

        return static_cast<uint8_t> (negative ? (256 - low) & 0xff : low);
    }

    /** The low eight bits of a channel id. A fractional or huge number is taken by its integer part, which
        the framework's integer conversion could not hold; one that is not finite counts as 0. */
    uint8_t lowByteOf (const juce::var& id)
    {
        if (id.isString())
            return lowByteOfDecimalText (id.toString());

        if (id.isDouble())
        {
            const auto value = static_cast<double> (id);

            if (! std::isfinite (value))
                return 0;

            const auto low = std::fmod (std::trunc (value), 256.0);
            return static_cast<uint8_t> (low < 0.0 ? low + 256.0 : low);
        }

        return static_cast<uint8_t> (static_cast<juce::int64> (id) & 0xff);
    }
}

BridgeSettings readSavedBridgeSettings (const juce::var& saved)
{
    BridgeSettings settings;
    settings.bridgeIp = saved.getProperty ("bridgeIp", {}).toString();
    settings.username = readCredential (saved.getProperty ("username", {}).toString());
    settings.clientKey = readCredential (saved.getProperty ("clientKey", {}).toString());
    settings.entertainmentConfigId = saved.getProperty ("entertainmentConfigId", {}).toString();

    if (const auto* ids = saved.getProperty ("channelIds", {}).getArray())
    {
        settings.channelCount = std::min (ids->size(), maxChannels);

        // Ids outside 0..255 keep their low eight bits.
        for (int i = 0; i < settings.channelCount; ++i)
            settings.channelIds[i] = lowByteOf (ids->getReference (i));
    }

    return settings;
}

} // namespace korvalin
