/*
 * Puts files of many names and kinds into the presets folder directly, without saving, and checks
 * that the processor's list and its load agree on them. One test varies the names, the other the
 * kind of file behind a valid name. Each builds its own home before its processor, so the two
 * share no state on disk.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "support/NamedPipe.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvalin
{
namespace
{

// Files put in the folder by hand or by another tool: only those whose name load and delete take are listed.
TEST (PresetListing, AFileWhoseNameNoPresetCanHaveIsNotListedSinceNoListedNameOpensIt)
{
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    const auto folder = KorvalinSyncProcessor::getPresetsFolder();
    ASSERT_TRUE (folder.createDirectory());

    struct Row
    {
        const char* fileName;
        const char* listedAs;  // null: not listed
    };

    // Without the four characters of ".xml", the first three rows leave an empty name, "." and
    // "..", which cannot name a preset. The last leaves "...", which is an ordinary name. A
    // backslash is legal in a POSIX file name but not in a preset name.
    const Row rows[] {
        { ".xml", nullptr },
        { "..xml", nullptr },
        { "...xml", nullptr },
        { "a\\b.xml", nullptr },
        { "\\.xml", nullptr },
        { "Live.xml", "Live" },
        { ".hidden.xml", ".hidden" },
        { "....xml", "..." },
    };

    for (const auto& row : rows)
        ASSERT_TRUE (folder.getChildFile (row.fileName).replaceWithText ("<PARAMS palette=\"1:00ff00\"/>")) << row.fileName;

    const auto listed = processor.listPresets();
    juce::StringArray expected;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.fileName);
        const auto name = juce::String (row.fileName).dropLastCharacters (4);

        if (row.listedAs == nullptr)
        {
            EXPECT_FALSE (listed.contains (name));
            continue;
        }

        expected.add (row.listedAs);

        // Every listed name opens its own file.
        EXPECT_TRUE (processor.loadPreset (row.listedAs));
        EXPECT_TRUE (processor.presetExists (row.listedAs));
    }

    // The rows are not in listing order, and the comparison below covers order as well as content;
    // true makes the sort ignore case.
    expected.sort (true);
    EXPECT_EQ (listed, expected);
}

TEST (PresetListing, OnlyRegularFilesAreListedAndNoOtherKindOfFileHoldsALoad)
{
    namespace fs = std::filesystem;
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    const auto folder = KorvalinSyncProcessor::getPresetsFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto at = [&folder] (const char* name) { return fs::path (folder.getChildFile (name).getFullPathName().toStdString()); };

    ASSERT_TRUE (folder.getChildFile ("Real.xml").replaceWithText ("<PARAMS palette=\"1:00ff00\"/>"));
    fs::create_symlink (at ("Real.xml"), at ("Linked.xml"));
    // Opening a pipe for reading normally blocks until something opens it for writing, so a load
    // that simply opened it would hang.
    const test::NamedPipe pipe (folder.getChildFile ("Pipe.xml"));
    ASSERT_TRUE (pipe.isValid());
    fs::create_symlink (at ("Pipe.xml"), at ("LinkToPipe.xml"));
    // Reading this device never reaches an end, so a load that read until end of file would not
    // return.
    fs::create_symlink ("/dev/zero", at ("Device.xml"));
    fs::create_symlink (at ("Missing.xml"), at ("Dangling.xml"));

    EXPECT_EQ (processor.listPresets(), juce::StringArray ({ "Linked", "Real" }));

    for (const char* name : { "Pipe", "LinkToPipe", "Device", "Dangling" })
    {
        // Starts as true so that only a load that really returned false passes the check below.
        bool loaded = true;
        EXPECT_TRUE (pipe.returnsWithin ([&] { loaded = processor.loadPreset (name); }, 2000)) << name << " waited";
        EXPECT_FALSE (loaded) << name;
        // Nothing sets a palette before this point, so a count of 0 shows that none of these names
        // reached the content of Real.xml, whose palette has one colour.
        EXPECT_EQ (processor.getPalette().count, 0) << name;
    }

    // A link to a preset is read as the preset itself, as before.
    EXPECT_TRUE (processor.loadPreset ("Linked"));
    EXPECT_EQ (processor.getPalette().rgb[0], 0x00ff00u);
}

} // namespace
} // namespace korvalin
