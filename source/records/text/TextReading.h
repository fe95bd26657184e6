#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace korvalin
{

// The number readers look at the text's bytes one by one, so malformed UTF-8 cannot lead them astray.
// The hex reader and the splitter walk characters: they take text already repaired by makeWellFormed.

/** Leading white space, an optional sign, then decimal digits up to the first other character.
    No digits read as 0; values beyond the int range stop at its limits. */
int readLeadingInteger (const juce::String& text) noexcept;

/** Leading white space skipped, then the longest prefix that forms a decimal number with optional
    fraction and exponent; no number reads as 0. Values beyond the float range become infinities. */
float readLeadingFloat (const juce::String& text);

/** Every non-hexadecimal character is skipped; each digit shifts the 32-bit value left by four bits. */
uint32_t readHexDigits (const juce::String& text) noexcept;

/** Cuts the text at every separator; empty pieces count, and an empty text gives no pieces. */
juce::StringArray splitAtEvery (const juce::String& text, char separator);

} // namespace korvalin
