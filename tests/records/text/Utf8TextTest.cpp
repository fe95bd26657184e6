#include "records/text/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalin
{
namespace
{

TEST (Utf8Text, MalformedSequencesBecomeReplacementCharacters)
{
    const std::string fffd = "\xef\xbf\xbd";

    struct Case { std::string bytes; std::string expected; };
    const Case cases[] {
        { "plain", "plain" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5" },
        { "a\xff" "b", "a" + fffd + "b" },
        { "\xc3", fffd },                                   // cut short at the end
        { "\xe0\xa0", fffd + fffd },                        // cut short: lead and continuation each replaced
        { "\xc0\xa0x", fffd + fffd + "x" },                 // overlong space
        { "\xe0\x80\xa0", fffd + fffd + fffd },             // overlong three-byte form
        { "\xed\xa0\x80", fffd + fffd + fffd },             // surrogate
        { "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd },  // above U+10FFFF
        { std::string ("ab\0cd", 5), "ab" },                // the text ends at a zero byte
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const auto text = textFromUtf8Bytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (std::string (text.toRawUTF8()), c.expected) << c.bytes;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1 << 20));
    }

    EXPECT_EQ (textFromUtf8Bytes (nullptr, 10), juce::String());
}

TEST (Utf8Text, FilesLoseTheirByteOrderMarkAndGetRepaired)
{
    const auto file = juce::File::createTempFile ("utf8");
    const char bytes[] = "\xef\xbb\xbf{\"a\": \"\xe0\xa0\"}";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
    EXPECT_EQ (std::string (loadFileAsWellFormedText (file, 64).toRawUTF8()), "{\"a\": \"\xef\xbf\xbd\xef\xbf\xbd\"}");

    // The limit counts the file's bytes: one more than allowed and nothing is read.
    EXPECT_EQ (loadFileAsWellFormedText (file, sizeof (bytes) - 1).length(), 11);
    EXPECT_EQ (loadFileAsWellFormedText (file, sizeof (bytes) - 2), juce::String());
    file.deleteFile();

    EXPECT_EQ (loadFileAsWellFormedText (file, 64), juce::String());
}

} // namespace
} // namespace korvalin
