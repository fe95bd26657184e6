/*
 * Exercises the whole life of a preset on disk: saving, listing, loading and deleting, with the
 * names, leftovers and failures that can get in the way. The fixture pairs one processor with a
 * home of its own and looks at the files directly, beside what the processor reports. Most tests
 * save one sensitivity, set another and then load, so that the value read back can only come from
 * the file. Others place files by hand to cover content and names that a save would not produce.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

class Presets : public ::testing::Test
{
protected:
    /** Joined as text, so that a name beginning with "~" stays a name in the folder. */
    juce::File presetFile (const juce::String& fileName) const
    {
        // An empty name gives the folder itself, which the tests use to create it or to count what
        // it holds.
        const auto folder = userHome.getProductFolder().getChildFile ("presets");
        return fileName.isEmpty() ? folder : juce::File (folder.getFullPathName() + "/" + fileName);
    }

    float sensitivity() { return processor.parameters.getRawParameterValue (ParameterIds::sensitivity)->load(); }

    void setSensitivity (float value) { setParameter (processor, ParameterIds::sensitivity, value); }

    // Must stand before the processor: members are built in order and destroyed in reverse, so the
    // home outlasts the processor that uses it.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
};

TEST_F (Presets, FolderIsInTheProductFolderAndNotCreatedByAsking)
{
    EXPECT_EQ (KorvalinSyncProcessor::getPresetsFolder(), userHome.getProductFolder().getChildFile ("presets"));
    // Checked after the processor was built and asked for its folder, so neither step may touch
    // the disk. The first save is what creates the folder.
    EXPECT_FALSE (userHome.getProductFolder().exists());
    EXPECT_TRUE (processor.listPresets().isEmpty());
}

TEST_F (Presets, SaveCreatesTheFolderAndWritesTheTreeWithCrLf)
{
    processor.setPalette ({ 1, { 0x00ff00u } });
    processor.savePreset ("Club");

    const auto file = presetFile ("Club.xml");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // The palette is written on the root as its count, a colon and six hex digits, so one colour
    // 0x00ff00 becomes "1:00ff00".
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS palette=\"1:00ff00\">\r\n  <PARAM "))
        << text.substring (0, 120);
    EXPECT_TRUE (text.endsWith ("</PARAMS>\r\n"));
    // With every CR LF pair taken out, any line feed or carriage return still found would be a
    // lone one.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 54);

    // No temporary file is left beside it.
    EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counted again with hidden files, because a leftover whose name begins with a dot would be
    // missing from the first count.
    EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (Presets, SaveReplacesLoadRestoresDeleteRemoves)
{
    setSensitivity (0.5f);
    processor.savePreset ("Live");
    setSensitivity (1.5f);
    processor.savePreset ("Live");
    // A third value, different from both saved ones, so that reading 1.5 proves that the second
    // save replaced the first and that the load took effect.
    setSensitivity (0.8f);

    ASSERT_TRUE (processor.loadPreset ("Live"));
    EXPECT_NEAR (sensitivity(), 1.5f, 1.0e-4f);
    EXPECT_EQ (processor.listPresets(), juce::StringArray ("Live"));

    processor.deletePreset ("Live");
    EXPECT_FALSE (presetFile ("Live.xml").exists());
    EXPECT_TRUE (processor.listPresets().isEmpty());
    EXPECT_FALSE (processor.loadPreset ("Live"));

    processor.deletePreset ("Never saved");  // a missing file counts as done
}

TEST_F (Presets, LoadReappliesTheThreePropertiesInOrder)
{
    auto layout = makeDefaultBandConfig();
    layout.count = 2;
    processor.setBandConfig (layout);
    processor.setChannelMap ({ 2, { 1, 0 } });
    processor.setPalette ({ 1, { 0x112233u } });
    processor.savePreset ("Two bands");

    // A second processor starts from defaults, so what it holds after the load comes from the file
    // and not from the setters above.
    KorvalinSyncProcessor other;
    ASSERT_TRUE (other.loadPreset ("Two bands"));
    EXPECT_EQ (other.bandLayout.count, 2);
    // The layout is checked in the processor's own copy and in the buffer, since a load has to
    // update both.
    EXPECT_EQ (other.bandLayoutBuffer.read().count, 2);
    EXPECT_EQ (other.slot->channelMaps.read().count, 2);
    EXPECT_EQ (other.slot->palettes.read().rgb[0], 0x112233u);
    EXPECT_EQ (other.getChannelMap().band[0], 1);
}

TEST_F (Presets, ListShowsOnlyWhatLoadAndDeleteCanOpenSortedIgnoringCase)
{
    presetFile ({}).createDirectory();
    for (const char* name : { "b.xml", "A.XML", "c.txt", "a.b.xml", "Zed.Xml", "C.xml", ".Club_temp1a2b3c4d.xml",
                              ".Club_tempffffffff_2.xml", ".hidden.xml", ".korvalin-0123456789abcdef.tmp" })
        presetFile (name).replaceWithText ("<PARAMS/>");
    // A directory with a valid preset name, which must not be listed either.
    presetFile ("d.xml").createDirectory();

    // Names like the framework's temporary files are the user's own: no temporary file of a save ends in ".xml".
    juce::StringArray expected;
    // Written in the order the list must have: names beginning with a dot come first, and "b"
    // comes before "C" because case is ignored.
    expected.addArray (std::initializer_list<const char*> { ".Club_temp1a2b3c4d", ".Club_tempffffffff_2", ".hidden", "a.b", "b", "C" });
    EXPECT_EQ (processor.listPresets(), expected);

    for (const auto& name : expected)
    {
        EXPECT_TRUE (processor.loadPreset (name)) << name;
        processor.deletePreset (name);
        EXPECT_FALSE (presetFile (name + ".xml").exists()) << name;
    }

    // A name whose extension differs in case is no preset: it cannot be opened under any listed name.
    EXPECT_TRUE (processor.listPresets().isEmpty());
    EXPECT_FALSE (processor.loadPreset ("A"));
    EXPECT_TRUE (presetFile ("A.XML").existsAsFile());
}

TEST_F (Presets, TemporaryFilesLeftByAnInterruptedSaveGoWithTheNextSuccessfulSave)
{
    presetFile ({}).createDirectory();
    // A save's temporary file is named ".korvalin-", 16 hex digits and ".tmp". Both of these fit
    // that form and are made an hour old below, so they count as abandoned.
    const char* const stale[] { ".korvalin-1a2b3c4d5e6f7081.tmp", ".korvalin-ffffffffffffffff.tmp" };
    // The first fits the form but stays recent. The others are old but miss the form: for example,
    // one has 15 digits instead of 16, and the last goes on with ".xml" after ".tmp".
    const char* const kept[] { ".korvalin-9abc9abc9abc9abc.tmp", "Other.xml", ".note.txt", ".bridge_temp12.json",
                               ".Club_temp1a2b3c4d.xml", ".korvalin-1a2b3c4d5e6f708.tmp", ".korvalin-1a2b3c4d5e6f7081.tmp.xml" };

    for (const auto* name : stale)
    {
        ASSERT_TRUE (presetFile (name).replaceWithText ("<PARAMS"));
        ASSERT_TRUE (presetFile (name).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    }

    // A temporary file written moments ago may belong to a save under way in another process; the others
    // only look like temporary files.
    for (const auto* name : kept)
    {
        ASSERT_TRUE (presetFile (name).replaceWithText ("<PARAMS/>"));
        // Compares pointers, not text, which works because name is copied from this same array.
        // Only the first entry keeps its fresh time.
        if (name != kept[0])
        {
            ASSERT_TRUE (presetFile (name).setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
        }
    }

    // The three kept files that end in ".xml", without that ending and in listing order.
    const juce::StringArray userPresets { ".Club_temp1a2b3c4d", ".korvalin-1a2b3c4d5e6f7081.tmp", "Other" };
    EXPECT_EQ (processor.listPresets(), userPresets);

    // A failed save removes nothing.
    {
        // The limit lasts only until the closing brace, so this save fails while the one after the
        // block can succeed and clean up.
        test::ScopedFileSizeLimit limit (64);
        ASSERT_TRUE (limit.isActive());
        processor.savePreset ("Club");
    }
    for (const auto* name : stale)
        EXPECT_TRUE (presetFile (name).existsAsFile()) << name;

    processor.savePreset ("Club");
    for (const auto* name : stale)
        EXPECT_FALSE (presetFile (name).exists()) << name;
    for (const auto* name : kept)
        EXPECT_TRUE (presetFile (name).existsAsFile()) << name;
    auto withClub = userPresets;
    // Index 2 is the sorted place of "Club": after the two names that begin with a dot and before
    // "Other".
    withClub.insert (2, "Club");
    EXPECT_EQ (processor.listPresets(), withClub);
}

TEST_F (Presets, APresetNamedLikeATemporaryFileIsListedAndOutlivesLaterSaves)
{
    const char* const names[] { ".club_temp2024", ".Club_temp1a2b3c4d", ".Live_temp0_2", ".korvalin-0123456789abcdef.tmp" };

    for (const auto* name : names)
    {
        setSensitivity (0.5f);
        ASSERT_TRUE (processor.savePreset (name).wasOk()) << name;
        // Made an hour old, so that the age of the file cannot be what spares it when the next
        // save clears leftovers. Only its ".xml" ending sets it apart.
        ASSERT_TRUE (presetFile (juce::String (name) + ".xml").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
    }

    setSensitivity (1.5f);
    // This save is the one that would remove the four files if it mistook them for temporary ones.
    ASSERT_TRUE (processor.savePreset ("Later").wasOk());

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (processor.listPresets().contains (name));
        // Set anew for each name, since the load before it already left 0.5. The value also
        // differs from the 1.5 stored in "Later".
        setSensitivity (1.0f);
        EXPECT_TRUE (processor.loadPreset (name));
        EXPECT_NEAR (sensitivity(), 0.5f, 1.0e-4f);
    }

    // The four names and "Later".
    EXPECT_EQ (processor.listPresets().size(), 5);
}

TEST_F (Presets, SaveTakesEveryNameAFileCanHold)
{
    // The file system takes 255 bytes for a name; the file adds four of them.
    const juce::String names[] { juce::String::repeatedString ("a", 240), juce::String::repeatedString ("b", 251),
                                 juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125), "Rock & Pop: Live?",
                                 juce::String::fromUTF8 ("\xe2\x98\x85 Stars \xe2\x98\x85"), "~mix", "~", "~root" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        setSensitivity (0.5f);
        const auto saved = processor.savePreset (name);
        EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        EXPECT_TRUE (presetFile (name + ".xml").existsAsFile());
        EXPECT_TRUE (processor.listPresets().contains (name));
        setSensitivity (1.5f);
        EXPECT_TRUE (processor.loadPreset (name));
        EXPECT_NEAR (sensitivity(), 0.5f, 1.0e-4f);
    }

    // One file for each of the eight names, so no two share a file and no temporary file remains,
    // hidden ones included.
    EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 8);

    for (const auto& name : names)
        processor.deletePreset (name);

    // Deleting has to find the same files as saving did, for the "~" names too.
    EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

// A preset copied into the folder by hand whose name begins with "~" is a name, never the home folder.
TEST_F (Presets, ANameBeginningWithATildeIsListedLoadedAndDeleted)
{
    ASSERT_TRUE (presetFile ({}).createDirectory());
    ASSERT_TRUE (presetFile ("~mix.xml").replaceWithText ("<PARAMS palette=\"1:0000ff\"/>"));

    EXPECT_EQ (processor.listPresets(), juce::StringArray ("~mix"));
    EXPECT_TRUE (processor.presetExists ("~mix"));
    EXPECT_TRUE (processor.loadPreset ("~mix"));
    EXPECT_EQ (processor.getPalette().rgb[0], 0x0000ffu);

    processor.deletePreset ("~mix");
    EXPECT_FALSE (presetFile ("~mix.xml").exists());
    EXPECT_TRUE (processor.listPresets().isEmpty());
}

TEST_F (Presets, AnEmptyNameIsRefusedWithItsReason)
{
    const auto saved = processor.savePreset ({});
    ASSERT_TRUE (saved.failed());
    EXPECT_EQ (saved.getErrorMessage(), "Please type a name for the preset.");
    // The refusal comes before anything is written: not even the presets folder is created.
    EXPECT_FALSE (presetFile ({}).exists());
}

TEST_F (Presets, SaveSaysInOneLineWhyANameCannotBeAFileAndWritesNothing)
{
    struct Case
    {
        juce::String name;
        // A piece of text that the error message must contain, so that the user learns which rule
        // the name broke.
        const char* reasonMentions;
    };

    // The last two are just over the limit: 252 + 4 and 126 * 2 + 4 both give 256 bytes, one more
    // than a file name may have. The second shows that bytes are counted, not characters.
    const Case cases[] {
        { "Rock/Pop", "/" },
        { "sub\\name", "\\" },
        { "..", "..\"" },
        { juce::String::repeatedString ("c", 252), "long" },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 126), "long" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto saved = processor.savePreset (c.name);
        ASSERT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains (c.reasonMentions)) << saved.getErrorMessage();
        EXPECT_FALSE (saved.getErrorMessage().containsAnyOf ("\r\n")) << saved.getErrorMessage();
        EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }

    // A "Rock" folder inside presets would already have been counted above; this looks one level
    // higher.
    EXPECT_FALSE (userHome.getProductFolder().getChildFile ("Rock").exists());
}

TEST_F (Presets, LoadRefusesOtherRootsAndMalformedFilesButTakesAnyCaseOfTheRoot)
{
    presetFile ({}).createDirectory();
    // Well formed, but with another root name, so only the check of the root can refuse it.
    presetFile ("Other.xml").replaceWithText ("<?xml version=\"1.0\"?>\r\n<STATE palette=\"1:ff0000\"/>\r\n");
    // Here the quote of the attribute is never closed; in the next file it is the root element
    // that has no end tag.
    presetFile ("Broken.xml").replaceWithText ("<PARAMS palette=\"1:ff0000/>");
    presetFile ("Unclosed.xml").replaceWithText ("<PARAMS palette=\"1:ff0000\"><PARAM id=\"x\"/>");
    presetFile ("Text.xml").replaceWithText ("just text");
    presetFile ("Empty.xml").replaceWithText ({});
    presetFile ("Lower.xml").replaceWithText ("<params palette=\"1:0000ff\"/>");
    // Creating the child also creates Folder.xml as a directory, so the name exists but cannot be
    // read as a file.
    presetFile ("Folder.xml").getChildFile ("x").createDirectory();

    processor.setPalette ({ 1, { 0x123456u } });
    // Taken after the palette is set, so each refused load is compared with settings that are not
    // the defaults. "Missing" in the list below has no file at all.
    const auto before = processor.parameters.copyState().toXmlString();

    for (const char* name : { "Other", "Broken", "Unclosed", "Text", "Empty", "Folder", "Missing" })
    {
        EXPECT_FALSE (processor.loadPreset (name)) << name;
        EXPECT_EQ (processor.parameters.copyState().toXmlString(), before) << name;
    }

    EXPECT_TRUE (processor.loadPreset ("Lower"));
    EXPECT_EQ (processor.getPalette().rgb[0], 0x0000ffu);
}

TEST_F (Presets, NamesThatWouldLeaveTheFolderAreRefused)
{
    // Lies beside the presets folder, exactly where "../outside" would lead once ".xml" is added.
    const auto outside = userHome.getProductFolder().getChildFile ("outside.xml");
    userHome.getProductFolder().createDirectory();
    outside.replaceWithText ("<PARAMS palette=\"1:ff0000\"/>");
    // Makes the presets folder exist, so that a path going through it could really be followed.
    processor.savePreset ("Inside");

    const juce::String refused[] { "../outside", "..", ".", "/tmp/absolute", "sub/name", "sub\\name",
                                   "..\\outside", juce::String ("../") + userHome.getProductFolder().getFileName() + "/outside" };

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (processor.loadPreset (name));
        processor.savePreset (name);
        processor.deletePreset (name);
        // Checked after each name, so that a delete that got out is reported with the name that
        // caused it.
        EXPECT_TRUE (outside.existsAsFile());
    }

    // Unchanged text shows that no save wrote over the file, and the palette count of 0 that no
    // load read it.
    EXPECT_EQ (outside.loadFileAsString(), "<PARAMS palette=\"1:ff0000\"/>");
    EXPECT_EQ (processor.getPalette().count, 0);
    EXPECT_EQ (processor.listPresets(), juce::StringArray ("Inside"));
    EXPECT_FALSE (juce::File ("/tmp/absolute.xml").exists());
    // The presets folder and outside.xml, and nothing that a refused save might have added.
    EXPECT_EQ (userHome.getProductFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (Presets, AFailedSaveLeavesThePreviousFile)
{
    setSensitivity (0.5f);
    processor.savePreset ("Keep");
    const auto previous = presetFile ("Keep.xml").loadFileAsString();
    // Changed so that the save below has different content to write, and a replaced file would not
    // match the earlier text.
    setSensitivity (1.5f);

    {
        test::ScopedFileSizeLimit limit (64);
        ASSERT_TRUE (limit.isActive());
        const auto saved = processor.savePreset ("Keep");
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().startsWith ("Could not")) << saved.getErrorMessage();
    }

    EXPECT_EQ (presetFile ("Keep.xml").loadFileAsString(), previous);
    // The failed attempt must clear away its own temporary file as well, so only Keep.xml is left.
    EXPECT_EQ (presetFile ({}).getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// The framework writes each character beyond ASCII as a character reference of up to ten bytes, so a tree
// that a host restored within the size limit can be written beyond it. Such a preset would not load: it is
// refused with its reason, and the saved one stays.
TEST_F (Presets, APresetThatWouldNotLoadBackIsRefusedAndTheSavedOneStays)
{
    setSensitivity (0.5f);
    ASSERT_TRUE (processor.savePreset ("Keep").wasOk());
    juce::MemoryBlock previous;
    ASSERT_TRUE (presetFile ("Keep.xml").loadFileAsData (previous));

    // Each of these letters is two bytes in UTF-8 but six as a decimal character reference, so the
    // property grows from 400000 bytes in memory to 1200000 in the file.
    processor.parameters.state.setProperty ("notes", juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200000), nullptr);
    setSensitivity (1.5f);

    const auto saved = processor.savePreset ("Keep");
    EXPECT_TRUE (saved.failed());
    EXPECT_EQ (saved.getErrorMessage(), "These settings would not load back from a preset file; the preset was not saved.");

    // Compared as raw bytes, so that even a rewrite with equal settings but other formatting would
    // show.
    juce::MemoryBlock now;
    ASSERT_TRUE (presetFile ("Keep.xml").loadFileAsData (now));
    EXPECT_EQ (now, previous);
    EXPECT_TRUE (processor.loadPreset ("Keep"));
    EXPECT_NEAR (sensitivity(), 0.5f, 1.0e-4f);
}

} // namespace
} // namespace korvalin
