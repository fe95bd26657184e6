/*
 * Decides whether a version text fits on one line, by its length first and then character by
 * character.
 */
#include "ui/update/ShowableVersion.h"

namespace korvalin
{

namespace
{
    bool breaksTheLine (juce::juce_wchar c) noexcept
    {
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        const bool separator = c == 0x2028 || c == 0x2029;
        const bool bidirectional = c == 0x061c || c == 0x200e || c == 0x200f
                                || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
        return control || separator || bidirectional;
    }
}

bool isShowableVersion (const juce::String& version)
{
    // Exactly 40 characters still pass and 41 do not; an empty text passes both tests.
    if (version.length() > maxShowableVersionLength)
        return false;

    for (auto c : version)
        if (breaksTheLine (c))
            return false;

    return true;
}

} // namespace korvalin
