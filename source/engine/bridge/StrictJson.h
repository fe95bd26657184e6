#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** True when the text is one well-formed JSON value (RFC 8259) that the framework's JSON reader can take
    without harm: nesting no deeper than maxDepth, integer parts of at most 18 digits and exponents of at
    most 4 (longer ones overflow the reader's integer arithmetic). */
bool isStrictJson (const juce::String& text, int maxDepth = 64);

/** Parses text into result only when isStrictJson accepts it. */
bool parseStrictJson (const juce::String& text, juce::var& result);

} // namespace korvalin
