#include "processor/KorvalinSyncProcessor.h"
#include "support/NamedPipe.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvalin
{
namespace
{

TEST (PresetListing, AFileNamedOnlyByItsExtensionIsNotListedSinceNoListedNameOpensIt)
{
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    const auto folder = KorvalinSyncProcessor::getPresetsFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (const char* name : { ".xml", "Live.xml", ".hidden.xml" })
        folder.getChildFile (name).replaceWithText ("<PARAMS/>");

    juce::StringArray expected;
    expected.addArray (std::initializer_list<const char*> { ".hidden", "Live" });
    EXPECT_EQ (processor.listPresets(), expected);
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
    const test::NamedPipe pipe (folder.getChildFile ("Pipe.xml"));
    ASSERT_TRUE (pipe.isValid());
    fs::create_symlink (at ("Pipe.xml"), at ("LinkToPipe.xml"));
    fs::create_symlink ("/dev/zero", at ("Device.xml"));
    fs::create_symlink (at ("Missing.xml"), at ("Dangling.xml"));

    EXPECT_EQ (processor.listPresets(), juce::StringArray ({ "Linked", "Real" }));

    for (const char* name : { "Pipe", "LinkToPipe", "Device", "Dangling" })
    {
        bool loaded = true;
        EXPECT_TRUE (pipe.returnsWithin ([&] { loaded = processor.loadPreset (name); }, 2000)) << name << " waited";
        EXPECT_FALSE (loaded) << name;
        EXPECT_EQ (processor.getPalette().count, 0) << name;
    }

    // A link to a preset is read as the preset itself, as before.
    EXPECT_TRUE (processor.loadPreset ("Linked"));
    EXPECT_EQ (processor.getPalette().rgb[0], 0x00ff00u);
}

} // namespace
} // namespace korvalin
