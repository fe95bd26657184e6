#include "support/SameBytes.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

namespace korvalin::test
{

namespace
{
    constexpr size_t contextBytes = 8;

    std::string hexByte (uint8_t byte)
    {
        std::ostringstream out;
        out << "0x" << std::hex << std::setw (2) << std::setfill ('0') << static_cast<int> (byte);
        return out.str();
    }

    // The bytes from `first` up to `end` (or the range's end), in hex, so the two lines line up column by column.
    std::string hexRow (ByteRange bytes, size_t first, size_t end)
    {
        std::ostringstream out;
        out << std::hex << std::setfill ('0');

        for (auto i = first; i < std::min (end, bytes.size); ++i)
            out << (i > first ? " " : "") << std::setw (2) << static_cast<int> (bytes.data[i]);

        return out.str();
    }

    // Past the last byte a range reads as "its end", so a range cut short says so where the other goes on.
    std::string byteAt (ByteRange bytes, size_t offset)
    {
        return offset < bytes.size ? hexByte (bytes.data[offset]) : std::string ("its end");
    }
}

::testing::AssertionResult sameBytes (const char* actualExpression, const char* expectedExpression,
                                      ByteRange actual, ByteRange expected)
{
    const auto common = std::min (actual.size, expected.size);
    const auto mismatch = std::mismatch (actual.data, actual.data + common, expected.data);
    const auto offset = static_cast<size_t> (mismatch.first - actual.data);

    if (offset == common && actual.size == expected.size)
        return ::testing::AssertionSuccess();

    // A few bytes either side of the difference, as far as the longer of the two reaches.
    const auto first = offset > contextBytes ? offset - contextBytes : 0;
    const auto end = std::min (offset + contextBytes + 1, std::max (actual.size, expected.size));

    std::ostringstream failure;
    failure << actualExpression << " and " << expectedExpression << " differ first at byte " << offset
            << " (0x" << std::hex << offset << std::dec << "): " << byteAt (actual, offset) << " and "
            << byteAt (expected, offset) << "\n"
            << "  bytes " << first << " to " << end - 1 << ":\n"
            << "    actual   " << hexRow (actual, first, end) << "\n"
            << "    expected " << hexRow (expected, first, end);

    if (actual.size != expected.size)
        failure << "\n  sizes: " << actual.size << " and " << expected.size;

    return ::testing::AssertionFailure() << failure.str();
}

} // namespace korvalin::test
