/*
 * Checks that only regular files, reached directly or through a link, are recognised and read, and
 * that a read beyond the size limit fails as a whole. The cases share one temporary folder holding
 * files, links, a folder and a named pipe. Reads run under a time limit, because opening a pipe
 * that has no writer can block forever.
 */
#include "platform/system/RegularFileReading.h"
#include "support/NamedPipe.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvalin
{
namespace
{

namespace fs = std::filesystem;

class RegularFileReading : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name, so the folder itself is made here; a failure keeps
    // the test body from running.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File at (const char* name) const { return folder.getChildFile (name); }

    // The target need not exist, which is how the dangling link is made.
    void link (const juce::File& target, const char* name) const
    {
        fs::create_symlink (target.getFullPathName().toStdString(), at (name).getFullPathName().toStdString());
    }

    const juce::File folder { juce::File::createTempFile ("regular-files") };
};

TEST_F (RegularFileReading, ReadsOnlyRegularFilesWithinTheLimitAndNeverWaits)
{
    // The reads below allow ten bytes, so this file just fits and the next is one byte over.
    ASSERT_TRUE (at ("ten").replaceWithText ("0123456789"));
    ASSERT_TRUE (at ("eleven").replaceWithText ("0123456789a"));
    ASSERT_TRUE (at ("empty").create());
    ASSERT_TRUE (at ("folder").createDirectory());
    const test::NamedPipe pipe (at ("pipe"));
    ASSERT_TRUE (pipe.isValid());
    link (at ("ten"), "link");
    link (at ("pipe"), "link to pipe");
    link (juce::File ("/dev/zero"), "device");
    link (at ("missing"), "dangling");

    struct Case
    {
        const char* name;
        bool regular;
        bool read;
        const char* content;
    };

    // "eleven" is the row where the two answers differ: it is a regular file, but too long, and
    // gives no partial content.
    const Case cases[] {
        { "ten", true, true, "0123456789" },
        { "empty", true, true, "" },
        { "link", true, true, "0123456789" },
        { "eleven", true, false, "" },
        { "folder", false, false, "" },
        { "pipe", false, false, "" },
        { "link to pipe", false, false, "" },
        { "device", false, false, "" },
        { "dangling", false, false, "" },
        { "missing", false, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (isRegularFile (at (c.name)), c.regular);

        // Starts with old bytes, so the empty content expected of a failed read proves that the
        // block was cleared.
        juce::MemoryBlock bytes ("left over", 9);
        // Starts as the opposite of what is expected, so a read that never sets it fails the
        // comparison.
        bool read = ! c.read;
        EXPECT_TRUE (pipe.returnsWithin ([&] { read = readRegularFile (at (c.name), 10, bytes); }, 2000)) << "the read waited";
        EXPECT_EQ (read, c.read);
        EXPECT_EQ (bytes.toString(), juce::String (c.content));
    }

    EXPECT_FALSE (isRegularFile (juce::File()));
    juce::MemoryBlock bytes;
    EXPECT_FALSE (readRegularFile (juce::File(), 10, bytes));
}

} // namespace
} // namespace korvalin
