#pragma once

#include "records/ChannelMap.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

/** "count:band,band,..." with signed decimal entries; a count of 0 gives "0:". */
juce::String channelMapToString (const ChannelMap& map);

/** Never fails: text without a colon is the empty map, the count is limited to 0..64 and entries to -1..11. */
ChannelMap parseChannelMap (const juce::String& text);

} // namespace korvalin
