#pragma once

#include "records/BandConfig.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

/** "count;lo,hi,name;..." with the edges in general notation (six significant digits). */
juce::String bandConfigToString (const BandConfig& config);

/** Never fails: counts are limited to 1..12 and bands without a piece keep the default layout's values. */
BandConfig parseBandConfig (const juce::String& text);

} // namespace korvalin
