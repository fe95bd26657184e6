#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace korvalin
{

/** Bounds of the bridge file. A real one is under two kilobytes, two levels deep, with channel ids of at
    most three digits; beyond these (or beyond the strict JSON check's integer and exponent digits) the
    file counts as damaged and reads as an empty object. The editor reads it a few times a second until a
    connection is made, and the size bounds what each of those reads costs. */
namespace BridgeFileLimits
{
    constexpr size_t maxBytes = 8 << 10;
    constexpr int maxDepth = 16;
}

/** A bridge file counts only when its path is not empty and it is a regular file, through any links: a
    folder, pipe or device in its place counts as no file. */
bool bridgeFileCounts (const juce::File& file);

/** The top-level JSON object of a bridge file's text; text that passes a limit, is not strict JSON or
    whose top level is not an object gives an object with no properties. */
juce::var parseBridgeFileText (const juce::String& text);

/** The top-level object of a bridge file holding these bytes: more than BridgeFileLimits::maxBytes give an
    object with no properties; otherwise the bytes are repaired as UTF-8 text and read by parseBridgeFileText. */
juce::var parseBridgeFileBytes (const void* data, size_t size);

/** The file's top-level JSON object, read from its bytes as parseBridgeFileBytes reads them; a file that does
    not count gives an object with no properties. */
juce::var readBridgeFileObject (const juce::File& file);

} // namespace korvalin
