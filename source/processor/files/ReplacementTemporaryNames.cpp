/*
 * Makes and recognises temporary file names from the same three constants, so a change to one
 * reaches both functions.
 */
#include "processor/files/ReplacementTemporaryNames.h"

namespace korvalin
{

namespace
{
    constexpr const char* prefix = ".korvalin-";
    constexpr const char* suffix = ".tmp";
    constexpr int randomDigits = 16;
}

juce::String newReplacementTemporaryName()
{
    juce::Random random;
    // toHexString drops leading zeros: 0x1f gives "1f", which needs 14 zeros to pass the length
    // check in isReplacementTemporaryName().
    return prefix + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', randomDigits) + suffix;
}

bool isReplacementTemporaryName (const juce::String& fileName)
{
    if (! fileName.startsWith (prefix) || ! fileName.endsWith (suffix))
        return false;

    const auto digits = fileName.substring (juce::String (prefix).length()).dropLastCharacters (juce::String (suffix).length());
    return digits.length() == randomDigits && digits.containsOnly ("0123456789abcdef");
}

} // namespace korvalin
