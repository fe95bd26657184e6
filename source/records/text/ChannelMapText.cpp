/*
 * Writes a channel map as a count and a list of bands, and reads it back with the count and
 * entries limited to their ranges.
 */
#include "records/text/ChannelMapText.h"
#include "records/AnalysisFrame.h"
#include "records/text/TextReading.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

juce::String channelMapToString (const ChannelMap& map)
{
    const int count = juce::jlimit (0, maxChannels, static_cast<int> (map.count));
    juce::String text;
    text << static_cast<int> (map.count) << ':';

    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text << ',';

        text << static_cast<int> (map.band[i]);
    }

    return text;
}

ChannelMap parseChannelMap (const juce::String& input)
{
    const auto text = makeWellFormed (input);
    ChannelMap map;
    const int colon = text.indexOfChar (':');

    if (colon < 0)
        return map;

    // This limit also keeps the loop below inside the 64 entries.
    map.count = juce::jlimit (0, maxChannels, readLeadingInteger (text.substring (0, colon)));
    const auto pieces = splitAtEvery (text.substring (colon + 1), ',');

    // Limiting before the cast keeps entries within int8_t. Channels without a piece stay at band
    // 0, not -1: "3:2" gives 2, 0, 0.
    for (int i = 0; i < map.count && i < pieces.size(); ++i)
        map.band[i] = static_cast<int8_t> (juce::jlimit (-1, maxBands - 1, readLeadingInteger (pieces[i])));

    return map;
}

} // namespace korvalin
