#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace korvalin
{

/** Leading white space, an optional sign, then decimal digits up to the first other character.
    No digits read as 0; values beyond the int range stop at its limits. */
int readLeadingInteger (const juce::String& text) noexcept;

/** The framework's text-to-number rule (longest decimal prefix, optional fraction and exponent);
    values beyond the float range become infinities instead of overflowing the conversion. */
float readLeadingFloat (const juce::String& text) noexcept;

/** Every non-hexadecimal character is skipped; each digit shifts the 32-bit value left by four bits. */
uint32_t readHexDigits (const juce::String& text) noexcept;

/** Cuts the text at every separator; empty pieces count, and an empty text gives no pieces. */
juce::StringArray splitAtEvery (const juce::String& text, juce::juce_wchar separator);

} // namespace korvalin
