#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The length of the bridge file's channel list, read from the file on every call, since another instance
    or process may rewrite it at any time. 0 when the file does not count, is damaged or has no list. */
int readBridgeFileChannelCount (const juce::File& file);

} // namespace korvalin
