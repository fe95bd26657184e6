/*
 * Turns text into integers, floats, hexadecimal values and lists of pieces without ever reporting
 * an error. Malformed or oversized input yields a defined result instead, so a caller cannot tell
 * "0" from text without digits.
 */
#include "TextReading.h"

#include <cmath>
#include <limits>

namespace korvalin
{

int readLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    // Accumulate as a negative number so that the int range's lower limit is reachable.
    constexpr int64_t lowest = std::numeric_limits<int>::min();
    int64_t value = 0;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        // Ten times the lower limit still fits in 64 bits, so clamping after each digit is early
        // enough however long the text is. For "2147483648" the value reaches -2147483648, and the
        // positive branch below cuts its negation to 2147483647.
        value = value * 10 - (*p - '0');

        if (value < lowest)
            value = lowest;

        ++p;
    }

    if (! negative)
        return static_cast<int> (juce::jmin (-value, static_cast<int64_t> (std::numeric_limits<int>::max())));

    return static_cast<int> (value);
}

float readLeadingFloat (const juce::String& text) noexcept
{
    const double value = text.getDoubleValue();
    constexpr double largest = static_cast<double> (std::numeric_limits<float>::max());

    // Converting a double outside the float range is undefined, so both ends are caught first; a
    // NaN fails both comparisons and stays NaN.
    if (value > largest)
        return std::numeric_limits<float>::infinity();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (value);
}

uint32_t readHexDigits (const juce::String& text) noexcept
{
    uint32_t value = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);

        // Beyond eight digits the earliest ones are shifted out: "123456789" gives 0x23456789.
        if (digit >= 0)
            value = (value << 4) | static_cast<uint32_t> (digit);
    }

    return value;
}

juce::StringArray splitAtEvery (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray pieces;

    if (text.isEmpty())
        return pieces;

    auto start = text.getCharPointer();

    // The end of the text closes a piece just as a separator does, so the exit test sits inside
    // the loop, after the add: "a,,b" gives "a", "", "b" and "a," gives "a", "".
    for (auto p = start;; ++p)
    {
        if (p.isEmpty() || *p == separator)
        {
            pieces.add (juce::String (start, p));

            if (p.isEmpty())
                break;

            start = p + 1;
        }
    }

    return pieces;
}

} // namespace korvalin
