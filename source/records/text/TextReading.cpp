#include "records/text/TextReading.h"

#include <charconv>

#include <cmath>
#include <limits>

namespace korvalin
{

namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    /** Steps over leading white space and one sign; true when the sign was a minus. */
    bool skipSpaceAndSign (const char*& p) noexcept
    {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;

        if (*p != '-' && *p != '+')
            return false;

        return *p++ == '-';
    }
}

int readLeadingInteger (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    const bool negative = skipSpaceAndSign (p);

    // Accumulate as a negative number so that the int range's lower limit is reachable.
    constexpr int64_t lowest = std::numeric_limits<int>::min();
    int64_t value = 0;

    for (; isDigit (*p); ++p)
        value = juce::jmax (lowest, value * 10 - (*p - '0'));

    if (! negative)
        return static_cast<int> (juce::jmin (-value, static_cast<int64_t> (std::numeric_limits<int>::max())));

    return static_cast<int> (value);
}

float readLeadingFloat (const juce::String& text)
{
    const char* p = text.toRawUTF8();
    const bool negative = skipSpaceAndSign (p);

    // The longest prefix of the form digits [. digits] [e [sign] digits], with digits on at least one side
    // of the point; the exponent counts only when it has digits.
    const char* const start = p;
    const char* firstSignificant = nullptr;
    int64_t pointPosition = 0;  // significant digits' decimal position relative to the point

    for (; isDigit (*p); ++p)
        if (firstSignificant == nullptr && *p != '0')
            firstSignificant = p;

    const auto integerDigits = p - start;
    pointPosition = firstSignificant != nullptr ? integerDigits - (firstSignificant - start) : 0;

    if (*p == '.')
    {
        const char* const fraction = ++p;

        for (; isDigit (*p); ++p)
        {
            if (firstSignificant == nullptr && *p != '0')
            {
                firstSignificant = p;
                pointPosition = -(p - fraction);
            }
        }

        if (integerDigits == 0 && p == fraction)
            return 0.0f;
    }
    else if (integerDigits == 0)
    {
        return 0.0f;
    }

    int64_t exponent = 0;

    if (*p == 'e' || *p == 'E')
    {
        const char* q = p + 1;
        const bool negativeExponent = (*q == '-');

        if (*q == '-' || *q == '+')
            ++q;

        if (isDigit (*q))
        {
            for (; isDigit (*q); ++q)
                exponent = juce::jmin (exponent * 10 + (*q - '0'), static_cast<int64_t> (1) << 40);

            exponent = negativeExponent ? -exponent : exponent;
            p = q;
        }
    }

    if (firstSignificant == nullptr)
        return negative ? -0.0f : 0.0f;

    double value = 0.0;
    const auto result = std::from_chars (start, p, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
        value = (pointPosition + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;

    value = negative ? -value : value;
    constexpr double largest = static_cast<double> (std::numeric_limits<float>::max());

    if (value > largest)
        return std::numeric_limits<float>::infinity();

    if (value < -largest)
        return -std::numeric_limits<float>::infinity();

    return static_cast<float> (value);
}

uint32_t readHexDigits (const juce::String& text) noexcept
{
    return static_cast<uint32_t> (text.getHexValue32());
}

juce::StringArray splitAtEvery (const juce::String& text, char separator)
{
    const char separators[] { separator, 0 };
    return juce::StringArray::fromTokens (text, separators, {});
}

} // namespace korvalin
