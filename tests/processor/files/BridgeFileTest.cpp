/*
 * Tests the saved bridge file from both ends: writeBridgeFile stores the address, two protected
 * credentials, the configuration id and the channel ids, while readCredential and
 * KorvalinSyncProcessor take them back. Each test runs in its own user home, which also holds the
 * key that protects the credentials, so files and keys do not leak between tests. The processor
 * counts channels from the file as long as its bus has none. A recurring rule is that a write
 * either replaces the whole file with something the readers accept, or fails and leaves the
 * earlier file as it was.
 */
#include "platform/system/UserDataProtection.h"
#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/BridgeFile.h"
#include "support/HostileFiles.h"
#include "support/NamedPipe.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace korvalin
{
namespace
{

constexpr const char* applicationKey = "Wr5LZ3-qJ0mxd3bWfHs9e-rJkQGn2vTnd8EoYx1a";
constexpr const char* hexClientKey = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

// Declares the scoped home as a member, so it is in place before a test body runs and outlives the
// processors created there.
class BridgeFile : public ::testing::Test
{
protected:
    juce::File bridgeFile() const { return userHome.getProductFolder().getChildFile ("bridge.json"); }

    test::ScopedUserHome userHome;
};

TEST_F (BridgeFile, PathIsInTheProductFolder)
{
    EXPECT_EQ (KorvalinSyncProcessor::getBridgeFile(), bridgeFile());
    // Asking for the path must not create the folder as a side effect.
    EXPECT_FALSE (userHome.getProductFolder().exists());
}

TEST_F (BridgeFile, WrittenTextByteForByte)
{
    // The quotes, backslash and accented letter in the configuration id exercise JSON escaping and
    // UTF-8 output together.
    ASSERT_TRUE (writeBridgeFile ("192.168.1.20", applicationKey, hexClientKey, juce::String::fromUTF8 ("ent-\"1\"\\é"), { 3, 5, 7 }));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (bridgeFile().loadFileAsData (bytes));
    const auto text = bytes.toString();

    // The protected values are random for every write: compare them through readCredential and mask them.
    const auto parsed = juce::JSON::parse (text);
    const auto storedUsername = parsed["username"].toString();
    const auto storedClientKey = parsed["clientKey"].toString();
    EXPECT_EQ (readCredential (storedUsername), applicationKey);
    EXPECT_EQ (readCredential (storedClientKey), hexClientKey);
    EXPECT_NE (storedUsername, applicationKey);
    EXPECT_FALSE (storedUsername.contains (applicationKey));
    // Compared without regard to case, because hex digits written in lower case would give the key
    // away just as well.
    EXPECT_FALSE (storedClientKey.containsIgnoreCase (hexClientKey));

    const auto masked = text.replace (storedUsername, "U").replace (storedClientKey, "K");
    // Pins the layout: CRLF line ends, two-space indents, one id per line, quotes and backslash
    // escaped, the accented letter left as plain UTF-8, and no newline after the closing brace.
    const auto expected = juce::String::fromUTF8 ("{\r\n"
                                                  "  \"bridgeIp\": \"192.168.1.20\",\r\n"
                                                  "  \"username\": \"U\",\r\n"
                                                  "  \"clientKey\": \"K\",\r\n"
                                                  "  \"entertainmentConfigId\": \"ent-\\\"1\\\"\\\\é\",\r\n"
                                                  "  \"channelIds\": [\r\n"
                                                  "    3,\r\n"
                                                  "    5,\r\n"
                                                  "    7\r\n"
                                                  "  ]\r\n"
                                                  "}");
    EXPECT_EQ (masked, expected);

    const auto* raw = static_cast<const uint8_t*> (bytes.getData());
    EXPECT_NE (raw[0], 0xef);  // no byte-order mark
    EXPECT_EQ (raw[bytes.getSize() - 1], '}');

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ (userHome.getProductFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (BridgeFile, ReadBackGivesTheSameFiveValues)
{
    juce::Array<int> ids;
    for (int i = 0; i < 70; ++i)
        ids.add (i * 3);

    ASSERT_TRUE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", ids));
    const auto parsed = juce::JSON::parse (bridgeFile().loadFileAsString());

    EXPECT_EQ (parsed["bridgeIp"].toString(), "10.0.0.2");
    EXPECT_EQ (readCredential (parsed["username"].toString()), applicationKey);
    EXPECT_EQ (readCredential (parsed["clientKey"].toString()), hexClientKey);
    EXPECT_EQ (parsed["entertainmentConfigId"].toString(), "abc");
    ASSERT_NE (parsed["channelIds"].getArray(), nullptr);
    ASSERT_EQ (parsed["channelIds"].getArray()->size(), 70);
    // Ids are three times their index, so the last of the 70 is 69 * 3 = 207; a list cut short or
    // reordered would show here.
    EXPECT_EQ (static_cast<int> (parsed["channelIds"][69]), 207);

    KorvalinSyncProcessor processor;
    // The bus must have no channels for the next check to mean anything, since a bus count would
    // take precedence over the file.
    ASSERT_EQ (processor.bus->getBridgeSettings().channelCount, 0);
    EXPECT_EQ (processor.getChannelCount(), 70);
}

TEST_F (BridgeFile, WritingReplacesTheWholeFile)
{
    ASSERT_TRUE (writeBridgeFile ("10.0.0.2", "first", "aa", "one", { 1, 2, 3, 4 }));
    ASSERT_TRUE (writeBridgeFile ("10.0.0.3", "second", "bb", "two", { 9 }));
    const auto parsed = juce::JSON::parse (bridgeFile().loadFileAsString());
    EXPECT_EQ (parsed["bridgeIp"].toString(), "10.0.0.3");
    EXPECT_EQ (readCredential (parsed["username"].toString()), "second");
    // One id, not four: nothing of the longer first file may remain after the shorter second one.
    EXPECT_EQ (parsed["channelIds"].getArray()->size(), 1);
}

TEST_F (BridgeFile, ClearTextCredentialsAreAcceptedAsTheyAre)
{
    // The last two are near misses of the protected prefix, one lacking its leading dollar sign
    // and one having it after another character; neither counts as protected.
    const char* clearValues[] { applicationKey, hexClientKey, "", "plain text with spaces", "kvp1$not-marked", "-$kvp1$" };

    for (const char* value : clearValues)
        EXPECT_EQ (readCredential (value), juce::String (value)) << value;
}

TEST_F (BridgeFile, TheProtectedFormIsNeverTakenForClearText)
{
    const auto stored = protectCredential (applicationKey);
    ASSERT_TRUE (stored.startsWith ("$kvp1$"));
    EXPECT_EQ (readCredential (stored), applicationKey);
    EXPECT_NE (protectCredential (applicationKey), stored);  // a fresh nonce every time
    // An empty credential is protected and read back too, so an empty result alone does not tell a
    // damaged value from a stored empty one.
    EXPECT_EQ (readCredential (protectCredential ({})), juce::String());

    // Damaged protected values read as empty, never as the stored text itself.
    auto flipped = stored.toStdString();
    // The prefix takes indexes 0 to 5, so index 10 lies in the protected part. Choosing between
    // two letters guarantees that the character really changes.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

    // In order: no content after the prefix, characters that do not belong there, too little
    // content, a cut-off value, one changed character, a missing tail and an added tail.
    const juce::String damaged[] { "$kvp1$", "$kvp1$!!!!", "$kvp1$AAAA", "$kvp1$" + stored.substring (6, 20),
                                   juce::String (flipped), stored.dropLastCharacters (4), stored + "AAAA" };

    for (const auto& value : damaged)
        EXPECT_EQ (readCredential (value), juce::String()) << value;
}

TEST_F (BridgeFile, AValueProtectedForAnotherUserReadsAsEmpty)
{
    const auto stored = protectCredential (hexClientKey);

    {
        // Takes the place of the fixture's home until this block ends. After that the first user's
        // key is found again, which the last check relies on.
        test::ScopedUserHome otherUser;
        EXPECT_EQ (readCredential (stored), juce::String());  // that user has no key at all

        const auto theirs = protectCredential (hexClientKey);
        EXPECT_EQ (readCredential (stored), juce::String());  // nor does their own key open it
        EXPECT_EQ (readCredential (theirs), hexClientKey);
    }

    EXPECT_EQ (readCredential (stored), hexClientKey);
}

TEST_F (BridgeFile, AFolderNamedBridgeJsonIsAMissingFileAndIsNotReplaced)
{
    // Creating the child creates bridge.json itself as a folder, and one that is not empty.
    bridgeFile().getChildFile ("inside").createDirectory();

    KorvalinSyncProcessor processor;
    ASSERT_EQ (processor.bus->getBridgeSettings().channelCount, 0);
    EXPECT_EQ (processor.getChannelCount(), 0);

    EXPECT_FALSE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", { 1 }));
    EXPECT_TRUE (bridgeFile().isDirectory());
    EXPECT_TRUE (bridgeFile().getChildFile ("inside").isDirectory());
}

TEST_F (BridgeFile, AFailedWriteLeavesThePreviousFileIntact)
{
    ASSERT_TRUE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", { 1, 2 }));
    const auto previous = bridgeFile().loadFileAsString();

    juce::Array<int> many;
    for (int i = 0; i < 64; ++i)
        many.add (i);

    {
        // The new text is longer than the limit allows (the key already exists, so only the bridge file grows).
        test::ScopedFileSizeLimit limit (static_cast<uint64_t> (previous.getNumBytesAsUTF8()));
        ASSERT_TRUE (limit.isActive());
        EXPECT_FALSE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", many));
    }

    EXPECT_EQ (bridgeFile().loadFileAsString(), previous);
    // The count of 1 shows that the failed write also removed whatever partial file it had begun.
    EXPECT_EQ (userHome.getProductFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// These are only the beginnings of the messages: the tests add "; the saved file is kept." when a
// file was there before, and a plain full stop when none was.
constexpr const char* tooLongHint = "Not saved - these values are too long for bridge.json (8 KiB at most)";
constexpr const char* notUnicodeHint = "Not saved - these values hold characters that are not valid Unicode, which bridge.json cannot store";
constexpr const char* areaUuid = "1a8d99cc-967b-44f2-9202-43ad3a8e6f8c";

/** Values whose bridge file its readers would not read back as given, as a user could paste or a bridge
    list: longer than the readers take, or holding what pasted bytes decode to and no UTF-8 file holds (a
    surrogate, a value above U+10FFFF), which the readers repair to U+FFFD, three or four per character. */
struct OversizedValues
{
    // Also becomes the test's name through the generator below, so it may hold only letters,
    // digits and underscores and must be unique in the table.
    const char* name;
    const char* configIdStart;
    // Held as a raw code point, because the invalid values in the table could not be written in a
    // valid UTF-8 literal.
    juce::juce_wchar configIdFiller;
    int fillerCount;
    int applicationKeyLength;
    int channelCount;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo (const OversizedValues& values, std::ostream* os) { *os << values.name; }

class OversizedBridgeFile : public BridgeFile, public ::testing::WithParamInterface<OversizedValues>
{
protected:
    /** Writes the row's values; the configuration id is built from raw UTF-32, as the framework holds it. */
    juce::Result writeTheValues() const
    {
        const auto values = GetParam();
        std::vector<juce::juce_wchar> filler (static_cast<size_t> (values.fillerCount), values.configIdFiller);
        // CharPointer_UTF32 carries no length and reads up to a zero, so the filler needs its own
        // terminator.
        filler.push_back (0);

        juce::Array<int> ids;
        for (int i = 0; i < values.channelCount; ++i)
            ids.add (i % 256);

        return writeBridgeFile ("10.0.0.3", juce::String::repeatedString ("k", values.applicationKeyLength), hexClientKey,
                                values.configIdStart + juce::String (juce::CharPointer_UTF32 (filler.data())), ids);
    }
};

// A file the readers would not read back reads as another bridge or as no file at all: writing it would lose
// the credentials, which the bridge hands out only at pairing. The write is refused instead and the saved
// file stays, byte for byte.
TEST_P (OversizedBridgeFile, IsRefusedAndThePreviousFileStays)
{
    ASSERT_TRUE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", { 1, 2 }));
    juce::MemoryBlock previous;
    ASSERT_TRUE (bridgeFile().loadFileAsData (previous));

    const auto written = writeTheValues();

    EXPECT_TRUE (written.failed());
    EXPECT_EQ (written.getErrorMessage(), juce::String (GetParam().why) + "; the saved file is kept.");
    juce::MemoryBlock now;
    ASSERT_TRUE (bridgeFile().loadFileAsData (now));
    // Compares raw bytes, not parsed values: even an equivalent rewrite would differ, since the
    // protected credentials are random for each write.
    EXPECT_EQ (now, previous);
    EXPECT_EQ (userHome.getProductFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    KorvalinSyncProcessor processor;
    // The two channels of the first write are still what a reader gets, not the row's own count.
    EXPECT_EQ (processor.getChannelCount(), 2);
}

TEST_P (OversizedBridgeFile, IsRefusedWithoutClaimingAFileIsKeptWhenNoneIsSaved)
{
    const auto written = writeTheValues();

    EXPECT_TRUE (written.failed());
    EXPECT_EQ (written.getErrorMessage(), juce::String (GetParam().why) + ".");
    EXPECT_FALSE (bridgeFile().exists());
}

// The first three rows reach the size limit by a different value each. For 1000 channels, the
// indent, comma and line end take 7 bytes per id, about 7000, and the digits add 2590, which is
// past 8192 before anything else is counted. The other rows expect the Unicode message whether
// they hold one bad character or thousands, so a short file is refused for it as well.
INSTANTIATE_TEST_SUITE_P (Table, OversizedBridgeFile, ::testing::Values (
    OversizedValues { "ManualConfigurationIdOf7900Characters", "", 'c', 7900, 40, 4, tooLongHint },
    OversizedValues { "ApplicationKeyOf6000Characters", "", 'c', 3, 6000, 4, tooLongHint },
    OversizedValues { "AreaOf1000Channels", "", 'c', 36, 40, 1000, tooLongHint },
    OversizedValues { "UuidAndOneSurrogate", areaUuid, 0xdfff, 1, 40, 4, notUnicodeHint },
    OversizedValues { "UuidAndOneValueAboveU10FFFF", areaUuid, 0x1fffff, 1, 40, 4, notUnicodeHint },
    OversizedValues { "UuidAnd2400Surrogates", areaUuid, 0xd800, 2400, 40, 4, notUnicodeHint },
    OversizedValues { "UuidAnd1800ValuesAboveU10FFFF", areaUuid, 0x110000, 1800, 40, 4, notUnicodeHint }),
    [] (const auto& valuesInfo) { return std::string (valuesInfo.param.name); });

// Around the limit: the longest configuration id that is written reads back whole, and one character more
// is refused.
TEST_F (BridgeFile, TheLongestValuesWrittenReadBackAndOneMoreIsRefused)
{
    const auto writeWithIdOf = [] (int length)
    {
        return writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, juce::String::repeatedString ("c", length), { 1, 2, 3 }).wasOk();
    };

    int fits = 0, tooLong = 9000;
    ASSERT_TRUE (writeWithIdOf (fits));
    ASSERT_FALSE (writeWithIdOf (tooLong));

    // Bisects on the invariant that a length of `fits` is written and one of `tooLong` is refused,
    // which the two assertions above establish. The first probe is (0 + 9000) / 2 = 4500; the loop
    // ends when the two are neighbours, so `fits` is then the longest accepted length.
    while (tooLong - fits > 1)
    {
        const int middle = (fits + tooLong) / 2;
        (writeWithIdOf (middle) ? fits : tooLong) = middle;
    }

    ASSERT_TRUE (writeWithIdOf (fits));
    EXPECT_GT (fits, 7000);
    EXPECT_LE (bridgeFile().getSize(), 8192);
    // A file this close to 8192 bytes shows that the refusal comes from the size limit and not
    // from some lower bound on the id.
    EXPECT_GT (bridgeFile().getSize(), 8000);

    KorvalinSyncProcessor processor;
    EXPECT_EQ (processor.getChannelCount(), 3);
    EXPECT_EQ (juce::JSON::parse (bridgeFile().loadFileAsString())["entertainmentConfigId"].toString().length(), fits);

    EXPECT_FALSE (writeWithIdOf (fits + 1));
    // Still the old length, so the refused write left the longest accepted file in place.
    EXPECT_EQ (juce::JSON::parse (bridgeFile().loadFileAsString())["entertainmentConfigId"].toString().length(), fits);
}

TEST_F (BridgeFile, TemporaryFilesLeftByAnInterruptedWriteGoWithTheNextSuccessfulOne)
{
    const auto folder = userHome.getProductFolder();
    ASSERT_TRUE (folder.createDirectory());
    // Only this one meets both conditions for removal, its name and its age. The second has the
    // same kind of name but is recent; the last two are old but named differently, so they are not
    // this writer's to delete.
    const auto stale = folder.getChildFile (".korvalin-5e6f7a8b5e6f7a8b.tmp");
    const auto fresh = folder.getChildFile (".korvalin-0c0d0c0d0c0d0c0d.tmp");
    const auto other = folder.getChildFile (".bridge.json.bak");
    const auto frameworkLike = folder.getChildFile (".bridge_temp5e6f7a8b.json");

    // Cut-off JSON, as a write stopped halfway would leave it.
    for (const auto& file : { stale, fresh, other, frameworkLike })
        ASSERT_TRUE (file.replaceWithText ("{\"channelIds\": [1"));
    // `fresh` is left out on purpose and keeps its current modification time.
    for (const auto& file : { stale, other, frameworkLike })
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));

    ASSERT_TRUE (writeBridgeFile ("10.0.0.2", applicationKey, hexClientKey, "abc", { 1, 2 }));
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_TRUE (frameworkLike.existsAsFile());
    EXPECT_TRUE (bridgeFile().existsAsFile());
}

TEST_F (BridgeFile, OnlyARegularFileCountsAndNoOtherKindOfFileHoldsAReader)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE (writeBridgeFile ("127.0.0.1", applicationKey, hexClientKey, "abc", { 1, 2, 3 }));
    const auto saved = userHome.getProductFolder().getChildFile ("saved.json");
    // Frees the bridge file's own path for the links below while keeping a good file for the last
    // case to point at.
    ASSERT_TRUE (bridgeFile().moveFileTo (saved));
    const auto path = fs::path (bridgeFile().getFullPathName().toStdString());
    const auto pipeFile = userHome.getProductFolder().getChildFile ("pipe");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that opens it
    // without checking the kind of file would hang.
    const test::NamedPipe pipe (pipeFile);
    ASSERT_TRUE (pipe.isValid());

    struct Case
    {
        const char* kind;
        juce::File target;
        int channels;
    };

    const Case cases[] {
        { "a named pipe", pipeFile, 0 },
        { "a device", juce::File ("/dev/zero"), 0 },
        { "a link to the saved file", saved, 3 },
    };

    // One processor serves all the cases, so its count has to follow each replacement of the file.
    KorvalinSyncProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Removes the link and not its target, which keeps saved.json intact; in the first round
        // there is nothing to remove, and that is not an error.
        fs::remove (path);
        fs::create_symlink (c.target.getFullPathName().toStdString(), path);

        // Starts at a value no count can have, so a call that did not finish is not mistaken for a
        // count of 0.
        int channels = -1;
        EXPECT_TRUE (pipe.returnsWithin ([&] { channels = processor.getChannelCount(); }, 2000)) << "the channel count waited";
        EXPECT_EQ (channels, c.channels);

        // Connecting reads the file whole; the link to a good file gets as far as the bus.
        if (c.channels == 0)
        {
            // Starts as true so that the check below passes only if the call really returned
            // false.
            bool connected = true;
            EXPECT_TRUE (pipe.returnsWithin ([&] { connected = processor.connectFromSavedBridge(); }, 2000)) << "Connect waited";
            EXPECT_FALSE (connected);
            EXPECT_EQ (processor.bus->getBridgeSettings().channelCount, 0);
        }
    }

    // The pipe itself in the file's place.
    fs::remove (path);
    // Here the path is the pipe itself, so a reader that merely refused links would still be
    // caught.
    const test::NamedPipe pipeInPlace (bridgeFile());
    ASSERT_TRUE (pipeInPlace.isValid());
    int channels = -1;
    EXPECT_TRUE (pipeInPlace.returnsWithin ([&] { channels = processor.getChannelCount(); }, 2000)) << "the channel count waited";
    EXPECT_EQ (channels, 0);
}

TEST_F (BridgeFile, ChannelCountComesFromTheFileUntilTheBusHasChannels)
{
    KorvalinSyncProcessor processor;
    const auto previousSettings = processor.bus->getBridgeSettings();
    ASSERT_EQ (previousSettings.channelCount, 0);

    EXPECT_EQ (processor.getChannelCount(), 0);  // no file

    // Nothing has been written in this home yet, so the folder must exist before the test can
    // place files in it.
    userHome.getProductFolder().createDirectory();
    struct Case { const char* content; int count; };
    // The count needs an object with a real array in channelIds. A string, a missing entry, a
    // top-level array, an unclosed object and an empty file all give 0, the same as an empty list.
    const Case cases[] {
        { "{\"channelIds\": [3, 5, 7]}", 3 },
        { "{\"channelIds\": []}", 0 },
        { "{\"channelIds\": \"3,5,7\"}", 0 },
        { "{\"bridgeIp\": \"10.0.0.2\"}", 0 },
        { "[1, 2, 3]", 0 },
        { "{\"channelIds\": [3, 5, 7]", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (bridgeFile().replaceWithText (c.content));
        EXPECT_EQ (processor.getChannelCount(), c.count) << c.content;
    }

    // A damaged file is refused by both readers, and the bus is not touched.
    for (const auto& hostile : test::hostileBridgeFiles())
    {
        ASSERT_TRUE (bridgeFile().replaceWithData (hostile.bytes.getData(), hostile.bytes.getSize()));
        EXPECT_EQ (processor.getChannelCount(), 0) << hostile.fault;
        EXPECT_FALSE (processor.connectFromSavedBridge()) << hostile.fault;
        EXPECT_EQ (processor.bus->getBridgeSettings().channelCount, 0) << hostile.fault;
        // A refused file must not get partway: neither the channel count nor the address may have
        // reached the bus.
        EXPECT_TRUE (processor.bus->getBridgeSettings().bridgeIp.isEmpty()) << hostile.fault;
    }

    BridgeSettings settings;
    settings.channelCount = 2;
    processor.bus->setBridgeSettings (settings);
    // The file lists three channels and the bus has two; the answer of 2 shows that the bus wins
    // once it has any.
    ASSERT_TRUE (bridgeFile().replaceWithText ("{\"channelIds\": [3, 5, 7]}"));
    EXPECT_EQ (processor.getChannelCount(), 2);
    processor.bus->setBridgeSettings (previousSettings);
}

} // namespace
} // namespace korvalin
