/*
 * Checks JSON text by recursive descent without building anything, so that the framework's reader
 * is given only text within known limits. One position moves forward through the UTF-8 bytes; the
 * methods for values, objects, arrays, strings and numbers consume what they accept and return
 * false at the first violation, which ends the whole check. parseStrictJson runs this check first
 * and parses the text afterwards.
 */
#include "engine/bridge/StrictJson.h"

namespace korvalin
{

namespace
{
    // Eighteen nines still fit a signed 64-bit integer, whose largest value, 9223372036854775807,
    // has 19 digits.
    constexpr int maxIntegerDigits = 18;
    constexpr int maxExponentDigits = 4;

    class StrictJsonChecker
    {
    public:
        StrictJsonChecker (const char* begin, const char* end, int depthLimit)
            : position (begin), limit (end), maxDepth (depthLimit) {}

        // Only white space may follow the value, so "1 2" is refused.
        bool document()
        {
            return value (0) && (skipWhitespace(), position == limit);
        }

    private:
        bool atEnd() const noexcept { return position == limit; }
        char peek() const noexcept { return atEnd() ? '\0' : *position; }

        static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

        void skipWhitespace() noexcept
        {
            while (! atEnd() && (*position == ' ' || *position == '\t' || *position == '\n' || *position == '\r'))
                ++position;
        }

        // peek() returns zero at the end as well as for a real zero byte; atEnd() tells the two
        // apart.
        bool take (char expected) noexcept
        {
            if (peek() != expected || atEnd())
                return false;

            ++position;
            return true;
        }

        // Does not look at what follows the word: "truex" passes here and is refused by the
        // caller, which finds "x" where a separator or the end must be.
        bool literal (const char* word) noexcept
        {
            for (; *word != '\0'; ++word)
                if (! take (*word))
                    return false;

            return true;
        }

        int digits() noexcept
        {
            int count = 0;

            while (isDigit (peek()) && ! atEnd())
            {
                ++position;
                ++count;
            }

            return count;
        }

        bool number() noexcept
        {
            take ('-');

            // A leading zero stands alone: in "01" the number ends after the 0, and the remaining
            // 1 makes the caller fail.
            if (peek() == '0' && ! atEnd())
                ++position;
            else if (const int count = digits(); count == 0 || count > maxIntegerDigits)
                return false;

            // A point needs at least one digit after it, but the length of the fraction is not
            // limited.
            if (take ('.') && digits() == 0)
                return false;

            if (peek() == 'e' || peek() == 'E')
            {
                ++position;

                // At most one sign is taken, so "1e+-5" fails for want of digits.
                if (! take ('+'))
                    take ('-');

                const int count = digits();
                return count > 0 && count <= maxExponentDigits;
            }

            return true;
        }

        bool string() noexcept
        {
            if (! take ('"'))
                return false;

            while (! atEnd())
            {
                // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and mistaken for
                // control characters below.
                const auto c = static_cast<unsigned char> (*position++);

                if (c == '"')
                    return true;

                if (c < 0x20)
                    return false;

                if (c == '\\')
                {
                    if (atEnd())
                        return false;

                    const char escape = *position++;

                    if (escape == 'u')
                    {
                        // Each of the four places is tested for the end before it is read.
                        for (int i = 0; i < 4; ++i, ++position)
                            if (atEnd() || juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*position)) < 0)
                                return false;
                    }
                    else if (juce::String ("\"\\/bfnrt").indexOfChar (escape) < 0 || escape == '\0')
                    {
                        return false;
                    }
                }
            }

            return false;
        }

        // `depth` counts the containers already open. With maxDepth 1, "[]" passes, but "[[]]"
        // fails because the inner array starts at depth 1.
        bool value (int depth)
        {
            skipWhitespace();

            switch (peek())
            {
                case '{': return depth < maxDepth && object (depth + 1);
                case '[': return depth < maxDepth && array (depth + 1);
                case '"': return string();
                case 't': return literal ("true");
                case 'f': return literal ("false");
                case 'n': return literal ("null");
                // Any other character, and the end of the text, lands here and fails for lack of a
                // digit.
                default:  return number();
            }
        }

        bool object (int depth)
        {
            take ('{');
            skipWhitespace();

            if (take ('}'))
                return true;

            // A comma must be followed by another member, so {"a":1,} fails when string() meets
            // the brace.
            for (;;)
            {
                skipWhitespace();

                if (! string())
                    return false;

                skipWhitespace();

                if (! take (':') || ! value (depth))
                    return false;

                skipWhitespace();

                if (take ('}'))
                    return true;

                if (! take (','))
                    return false;
            }
        }

        bool array (int depth)
        {
            take ('[');
            skipWhitespace();

            if (take (']'))
                return true;

            // As in object(), a trailing comma fails: in "[1,]" value() finds no value at the
            // bracket.
            for (;;)
            {
                if (! value (depth))
                    return false;

                skipWhitespace();

                if (take (']'))
                    return true;

                if (! take (','))
                    return false;
            }
        }

        const char* position;
        const char* limit;
        int maxDepth;
    };
}

bool isStrictJson (const juce::String& text, int maxDepth)
{
    const auto* begin = text.toRawUTF8();
    return StrictJsonChecker (begin, begin + text.getNumBytesAsUTF8(), maxDepth).document();
}

bool parseStrictJson (const juce::String& text, juce::var& result)
{
    // The order matters: text that fails the check never reaches the reader, and `result` is then
    // left untouched.
    return isStrictJson (text) && juce::JSON::parse (text, result).wasOk();
}

} // namespace korvalin
