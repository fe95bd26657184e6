/*
 * Checks a counter that reads a JSON file and returns how many entries its channelIds array holds,
 * or 0 when there is no such array, no file or a directory in its place. The count is kept while
 * path, size and write time stay the same. Each test therefore puts its reads through one counter,
 * as what it remembers between them is what is being tested.
 */
#include "processor/BridgeFileChannelCount.h"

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
    void write (const char* text) { ASSERT_TRUE (file.replaceWithText (text)); }

    std::filesystem::path location() const { return file.getFullPathName().toStdString(); }

    juce::TemporaryFile temporary { ".json" };
    juce::File file { temporary.getFile() };
    BridgeFileChannelCount count;
};

TEST_F (BridgeFileChannelCountTest, FollowsTheFileAsItIsRewritten)
{
    EXPECT_EQ (count.read (file), 0);

    write ("{\"channelIds\":[0,1,2]}");
    EXPECT_EQ (count.read (file), 3);
    EXPECT_EQ (count.read (file), 3);

    write ("{\"channelIds\":[0,1,2,3,4]}");
    EXPECT_EQ (count.read (file), 5);

    write ("{\"channelIds\":\"none\"}");
    EXPECT_EQ (count.read (file), 0);

    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (count.read (file), 0);

    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (count.read (file), 0);
    EXPECT_EQ (count.read (juce::File()), 0);
}

TEST_F (BridgeFileChannelCountTest, ASameSizedRewriteIsNoticedByItsTime)
{
    // Both texts in this test are 20 bytes long: "[1,2]" and "[12] " take five characters each, so
    // only the write time can give the rewrite away.
    write ("{\"channelIds\":[1,2]}");
    ASSERT_EQ (count.read (file), 2);
    const auto written = std::filesystem::last_write_time (location());

    // Same size and, put back, the same time: the remembered count stands.
    write ("{\"channelIds\":[12] }");
    std::filesystem::last_write_time (location(), written);
    EXPECT_EQ (count.read (file), 2);

    std::filesystem::last_write_time (location(), written + std::chrono::seconds (1));
    EXPECT_EQ (count.read (file), 1);
}

TEST_F (BridgeFileChannelCountTest, AnotherFileIsReadAfresh)
{
    write ("{\"channelIds\":[1,2]}");
    ASSERT_EQ (count.read (file), 2);

    juce::TemporaryFile other { ".json" };
    // "[ 3 ]" is as long as "[1,2]", so the size alone cannot tell the two files apart.
    ASSERT_TRUE (other.getFile().replaceWithText ("{\"channelIds\":[ 3 ]}"));
    EXPECT_EQ (count.read (other.getFile()), 1);
    EXPECT_EQ (count.read (file), 2);
}

} // namespace
} // namespace korvalin
