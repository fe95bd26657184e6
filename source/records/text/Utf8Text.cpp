#include "records/text/Utf8Text.h"
#include "platform/system/RegularFileReading.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace korvalin
{

namespace
{
    constexpr char replacementCharacter[] = "\xef\xbf\xbd";

    /** Length of the well-formed sequence at the start of the bytes, or 0 when it is malformed
        (overlong forms, surrogates and values above U+10FFFF included). */
    size_t wellFormedSequenceLength (const uint8_t* bytes, size_t available) noexcept
    {
        const uint8_t lead = bytes[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        uint8_t minSecond = 0x80, maxSecond = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; }
        else if (lead == 0xe0)                 { length = 3; minSecond = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) { length = 3; }
        else if (lead == 0xed)                 { length = 3; maxSecond = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) { length = 3; }
        else if (lead == 0xf0)                 { length = 4; minSecond = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) { length = 4; }
        else if (lead == 0xf4)                 { length = 4; maxSecond = 0x8f; }
        else                                   { return 0; }

        if (available < length || bytes[1] < minSecond || bytes[1] > maxSecond)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((bytes[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }
}

juce::String textFromUtf8Bytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);
    std::string result;
    result.reserve (size);

    for (size_t i = 0; i < size && bytes[i] != 0;)
    {
        const auto length = wellFormedSequenceLength (bytes + i, size - i);

        if (length == 0)
        {
            result += replacementCharacter;
            ++i;
        }
        else
        {
            result.append (reinterpret_cast<const char*> (bytes + i), length);
            i += length;
        }
    }

    return juce::String::fromUTF8 (result.data(), static_cast<int> (result.size()));
}

juce::String makeWellFormed (const juce::String& text)
{
    // The raw bytes end at the terminating zero, which is found without decoding them.
    const char* raw = text.toRawUTF8();
    return textFromUtf8Bytes (raw, std::strlen (raw));
}

juce::String textFromFileBytes (const void* data, size_t size, size_t maxBytes)
{
    if (data == nullptr || size > maxBytes)
        return {};

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    return textFromUtf8Bytes (bytes, size);
}

juce::String loadFileAsWellFormedText (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock bytes;

    // A pipe or a device in the file's place would hold the caller until a writer came, or never end.
    if (! readRegularFile (file, maxBytes, bytes))
        return {};

    return textFromFileBytes (bytes.getData(), bytes.getSize(), maxBytes);
}

} // namespace korvalin
