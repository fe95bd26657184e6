/*
 * Checks that readBridgeFileChannelCount reports what the file holds now: the length of its
 * channelIds list, or 0 when the file is absent, damaged or a directory. The tests rewrite a
 * temporary file and read it after each step, so an answer kept from an earlier read would show up
 * as a wrong count. The limit cases pair the last accepted input with the first refused one.
 */
#include "processor/files/BridgeFileChannelCount.h"
#include "processor/files/BridgeFileReading.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace korvalin
{
namespace
{

class BridgeFileChannelCountTest : public ::testing::Test
{
protected:
    // A failed assertion here ends only this helper; the calling test carries on to its own
    // checks.
    void write (const juce::String& text) { ASSERT_TRUE (file.replaceWithText (text)); }

    std::filesystem::path location() const { return file.getFullPathName().toStdString(); }

    juce::TemporaryFile temporary { ".json" };
    // Initialised from `temporary`, so it must stay declared after it.
    juce::File file { temporary.getFile() };
};

TEST_F (BridgeFileChannelCountTest, FollowsTheFileAsItIsRewritten)
{
    EXPECT_EQ (readBridgeFileChannelCount (file), 0);

    write ("{\"channelIds\":[0,1,2]}");
    EXPECT_EQ (readBridgeFileChannelCount (file), 3);
    EXPECT_EQ (readBridgeFileChannelCount (file), 3);

    write ("{\"channelIds\":[0,1,2,3,4]}");
    EXPECT_EQ (readBridgeFileChannelCount (file), 5);

    write ("{\"channelIds\":\"none\"}");
    EXPECT_EQ (readBridgeFileChannelCount (file), 0);

    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (readBridgeFileChannelCount (file), 0);

    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (readBridgeFileChannelCount (file), 0);
    EXPECT_EQ (readBridgeFileChannelCount (juce::File()), 0);
}

TEST_F (BridgeFileChannelCountTest, ASameSizedRewriteWithinTheSameFileTimeIsReadAtOnce)
{
    write ("{\"channelIds\":[1,2]}");
    ASSERT_EQ (readBridgeFileChannelCount (file), 2);
    const auto written = std::filesystem::last_write_time (location());

    // Both texts are 20 bytes and the old write time is put back, so neither size nor time tells
    // them apart: only the content shows that two ids became one.
    write ("{\"channelIds\":[12] }");
    std::filesystem::last_write_time (location(), written);
    EXPECT_EQ (readBridgeFileChannelCount (file), 1);
}

TEST_F (BridgeFileChannelCountTest, AnotherFileIsReadAfresh)
{
    write ("{\"channelIds\":[1,2]}");
    ASSERT_EQ (readBridgeFileChannelCount (file), 2);

    juce::TemporaryFile other { ".json" };
    // Again 20 bytes, so the size cannot tell this file from the first one; going back to the
    // first must still give 2.
    ASSERT_TRUE (other.getFile().replaceWithText ("{\"channelIds\":[ 3 ]}"));
    EXPECT_EQ (readBridgeFileChannelCount (other.getFile()), 1);
    EXPECT_EQ (readBridgeFileChannelCount (file), 2);
}

TEST_F (BridgeFileChannelCountTest, AHostileFileReadsAsDamagedWithNoChannels)
{
    for (const auto& hostile : test::hostileBridgeFiles())
    {
        SCOPED_TRACE (hostile.fault);
        ASSERT_TRUE (file.replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));
        EXPECT_EQ (readBridgeFileChannelCount (file), 0);
        // A damaged file still yields an object, just an empty one; the chained call relies on it
        // not being null.
        EXPECT_EQ (readBridgeFileObject (file).getDynamicObject()->getProperties().size(), 0);
    }
}

TEST_F (BridgeFileChannelCountTest, EachLimitTakesTheLastValueWithinAndRefusesTheFirstBeyond)
{
    // The channel list beside arrays nested to the given total depth, counting the top-level object as 1.
    const auto nestedTo = [] (int depth)
    {
        // The object itself is level 1, so depth - 1 arrays are added: a depth of 3 gives
        // "x":[[]].
        return "{\"x\":" + juce::String::repeatedString ("[", depth - 1) + juce::String::repeatedString ("]", depth - 1)
             + ",\"channelIds\":[1]}";
    };

    const auto padded = [] (size_t size)
    {
        const juce::String list ("{\"channelIds\":[1]}");
        // Trailing spaces leave the JSON valid while setting the exact size: the list is 18 bytes,
        // so a size of 20 adds two.
        return list + juce::String::repeatedString (" ", static_cast<int> (size) - list.length());
    };

    struct Case
    {
        const char* limit;
        juce::String within, beyond;
    };

    const Case cases[] {
        { "depth", nestedTo (BridgeFileLimits::maxDepth), nestedTo (BridgeFileLimits::maxDepth + 1) },
        { "bytes", padded (BridgeFileLimits::maxBytes), padded (BridgeFileLimits::maxBytes + 1) },
        { "integer digits", "{\"channelIds\":[999999999999999999]}", "{\"channelIds\":[9999999999999999999]}" },
        { "exponent digits", "{\"channelIds\":[1e9999]}", "{\"channelIds\":[1e10000]}" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        write (c.within);
        EXPECT_EQ (readBridgeFileChannelCount (file), 1);
        write (c.beyond);
        // Going over a limit costs the whole file, not just the offending value, so the count
        // drops from 1 to 0.
        EXPECT_EQ (readBridgeFileChannelCount (file), 0);
    }
}

} // namespace
} // namespace korvalin
