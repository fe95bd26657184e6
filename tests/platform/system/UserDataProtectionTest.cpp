/*
 * Checks where the user's folders lie and how bytes are sealed under a key file kept in the data
 * folder. Sealing creates the key when there is none and replaces an unusable one, while opening
 * only ever uses the key it finds. Tests run under a ScopedUserHome, so the folders and the key
 * belong to that scope, and a second scope acts as another user. A damaged key is set aside, but
 * one that merely cannot be opened at the moment must stay.
 */
#include "platform/system/UserDataProtection.h"
#include "platform/system/UserFolders.h"
#include "support/SameBytes.h"
#include "support/ScopedNoFreeDescriptors.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvalin
{
namespace
{

namespace fs = std::filesystem;

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value; a
// failed sealing is recorded and the block is returned as it is.
juce::MemoryBlock seal (const juce::String& text)
{
    juce::MemoryBlock sealed;
    EXPECT_TRUE (protectForCurrentUser (text.toRawUTF8(), text.getNumBytesAsUTF8(), sealed));
    return sealed;
}

// On an expected failure callers also compare the result with "", which checks that no clear bytes
// come out of a refused value.
juce::String openSealed (const juce::MemoryBlock& sealed, bool expectSuccess = true)
{
    juce::MemoryBlock clear;
    EXPECT_EQ (unprotectForCurrentUser (sealed.getData(), sealed.getSize(), clear), expectSuccess);
    return clear.toString();
}

TEST (UserFolders, ConfigAndDataFoldersFollowTheEnvironment)
{
    test::ScopedUserHome userHome;
    EXPECT_EQ (getUserApplicationDataFolder(), userHome.getConfigFolder());
    EXPECT_EQ (getUserDataFolder(), userHome.getDataFolder());

    // Relative values are ignored: the defaults under HOME apply.
    ::setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    ::setenv ("XDG_DATA_HOME", "", 1);
    EXPECT_EQ (getUserApplicationDataFolder(), userHome.getHome().getChildFile (".config"));
    // The empty value is passed over like the relative one.
    EXPECT_EQ (getUserDataFolder(), userHome.getHome().getChildFile (".local/share"));
    // Asking for a folder's path does not create it.
    EXPECT_FALSE (userHome.getConfigFolder().exists());
}

TEST (UserDataProtection, SealedBytesOpenOnlyUnchangedAndOnlyForTheirUser)
{
    test::ScopedUserHome userHome;
    const auto sealed = seal ("secret");
    // The six bytes are the text and 28 are added to it, so 34 in all. The 27 bytes tried below
    // are one fewer than even an empty text would take.
    EXPECT_EQ (sealed.getSize(), 12u + 6u + 16u);
    EXPECT_EQ (openSealed (sealed), "secret");

    // Flips one bit in one byte at a time over the whole value, so a part left out of the
    // integrity check would show up by its index.
    for (size_t i = 0; i < sealed.getSize(); ++i)
    {
        auto damaged = sealed;
        static_cast<uint8_t*> (damaged.getData())[i] ^= 0x01;
        EXPECT_EQ (openSealed (damaged, false), "") << "byte " << i;
    }

    juce::MemoryBlock clear;
    EXPECT_FALSE (unprotectForCurrentUser (sealed.getData(), 27, clear));
    EXPECT_FALSE (unprotectForCurrentUser (nullptr, 0, clear));

    // From here the environment points to a second home. Opening is tried first with no key there
    // and then with a different key, as the two fail for different reasons.
    test::ScopedUserHome otherUser;
    EXPECT_EQ (openSealed (sealed, false), "");
    EXPECT_FALSE (getUserProtectionKeyFile().exists());  // opening never creates a key
    // Called only to create the second user's key.
    seal ("theirs");
    EXPECT_EQ (openSealed (sealed, false), "");
}

TEST (UserDataProtection, KeyFileIsPrivateOutsideTheProductFolderAndCreatedOnce)
{
    test::ScopedUserHome userHome;
    const auto keyFile = getUserProtectionKeyFile();
    EXPECT_EQ (keyFile, userHome.getDataFolder().getChildFile (".korvalin-sync/user.key"));
    // Because the key lies outside the product folder, deleting that folder leaves sealed values
    // readable.
    EXPECT_FALSE (keyFile.isAChildOf (userHome.getProductFolder()));
    EXPECT_FALSE (keyFile.exists());

    // A permissive umask must not widen the key file's or its folder's mode.
    const auto previousMask = ::umask (0);
    // The first sealing creates both the folder and the key. The umask applies to the whole
    // process, so it is opened for this call alone.
    const auto sealed = seal ("a");
    ::umask (previousMask);

    const auto path = fs::path (keyFile.getFullPathName().toStdString());
    EXPECT_EQ (fs::file_size (path), 32u);
    EXPECT_EQ (fs::status (path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ (fs::status (path.parent_path()).permissions(), fs::perms::owner_all);

    juce::MemoryBlock keyBefore;
    ASSERT_TRUE (keyFile.loadFileAsData (keyBefore));
    // A second sealing must reuse the key; a new one would make the value sealed above unreadable.
    seal ("b");
    juce::MemoryBlock keyAfter;
    ASSERT_TRUE (keyFile.loadFileAsData (keyAfter));
    EXPECT_PRED_FORMAT2 (test::sameBytes, keyAfter, keyBefore);
    // The key is the only entry, so creating it left no temporary file behind.
    EXPECT_EQ (keyFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (openSealed (sealed), "a");
}

TEST (UserDataProtection, AnUnusableKeyFileIsSetAsideAndANewKeyMade)
{
    struct Case
    {
        const char* damage;
        std::function<void (const fs::path& key)> apply;
    };

    // Sets the mode back to owner read and write, so the wrong size is the only fault. With the
    // default mode the file could be refused for its permissions and the size would go untested.
    const auto replaceWith = [] (const fs::path& key, const std::string& bytes)
    {
        fs::remove (key);
        std::ofstream (key, std::ios::binary) << bytes;
        fs::permissions (key, fs::perms::owner_read | fs::perms::owner_write);
    };

    const Case cases[] {
        { "empty", [&] (const fs::path& key) { replaceWith (key, {}); } },
        { "too short", [&] (const fs::path& key) { replaceWith (key, "short"); } },
        { "one byte too long", [&] (const fs::path& key) { replaceWith (key, std::string (33, 'k')); } },
        { "readable by others", [] (const fs::path& key) { fs::permissions (key, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add); } },
        { "writable by the group", [] (const fs::path& key) { fs::permissions (key, fs::perms::group_write, fs::perm_options::add); } },
        { "a link to a key elsewhere", [] (const fs::path& key)
          {
              // The link leads to the intact key with its proper mode, so the link itself is the
              // only fault. The target lies one folder up and does not show in the listing below.
              const auto elsewhere = key.parent_path().parent_path() / "elsewhere.key";
              fs::rename (key, elsewhere);
              fs::create_symlink (elsewhere, key);
          } },
        { "a folder", [] (const fs::path& key) { fs::remove (key); fs::create_directory (key); } },
        { "a pipe", [] (const fs::path& key) { fs::remove (key); ASSERT_EQ (::mkfifo (key.c_str(), 0600), 0); } },
        { "owned by another user", [] (const fs::path& key)
          {
              // Giving a file away needs privilege, so without root the case falls back to a mode
              // that is refused as well.
              if (::geteuid() == 0)
                  ASSERT_EQ (::chown (key.c_str(), 65534, 65534), 0);
              else
                  fs::permissions (key, fs::perms::others_read, fs::perm_options::add);   // still unusable
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.damage);
        test::ScopedUserHome userHome;
        const auto keyFile = getUserProtectionKeyFile();
        const auto key = fs::path (keyFile.getFullPathName().toStdString());
        // Sealed under the key that is about to be damaged, to show later that the new key does
        // not open it.
        const auto sealedBefore = seal ("old secret");
        c.apply (key);

        const auto listing = [&key]
        {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator (key.parent_path()))
                names.push_back (entry.path().filename().string());
            // Directory order is unspecified. Sorting also puts "user.key" first, as it is a
            // prefix of the name set aside.
            std::sort (names.begin(), names.end());
            return names;
        };
        // Taken after the damage, so a later difference can only come from the opening.
        const auto damagedListing = listing();

        // Opening never repairs: the damaged file stays and nothing opens.
        EXPECT_EQ (openSealed (sealedBefore, false), "");
        EXPECT_EQ (listing(), damagedListing);

        // Sealing sets the damaged file aside under a new name and makes a new private key.
        const auto sealedAfter = seal ("new secret");
        EXPECT_EQ (openSealed (sealedAfter), "new secret");
        EXPECT_EQ (openSealed (sealedBefore, false), "");
        // symlink_status does not follow links, so a link left in place would not pass as a
        // regular file.
        EXPECT_EQ (fs::symlink_status (key).type(), fs::file_type::regular);
        EXPECT_EQ (fs::file_size (key), 32u);
        EXPECT_EQ (fs::status (key).permissions(), fs::perms::owner_read | fs::perms::owner_write);

        const auto names = listing();
        // Fatal on a mismatch, because the next lines index both names.
        ASSERT_EQ (names.size(), 2u);
        EXPECT_EQ (names[0], "user.key");
        EXPECT_TRUE (juce::String (names[1]).startsWith ("user.key.damaged-")) << names[1];

        // Only the first damage is set aside; the new key serves from then on.
        EXPECT_EQ (openSealed (seal ("later")), "later");
        EXPECT_EQ (listing().size(), 2u);
    }
}

TEST (UserDataProtection, AKeyFileThatCannotBeOpenedForNowStaysInPlace)
{
    // Running out of descriptors says nothing about the key: the operation fails, and the key and every
    // value sealed under it serve again once descriptors are free.
    struct Case
    {
        const char* operation;
        std::function<bool()> attempt;
    };

    // Declared outside the loop because the opening case holds a reference to it and must see the
    // value sealed in the current pass.
    juce::MemoryBlock sealedBefore;
    const Case cases[] {
        { "sealing", [] { juce::MemoryBlock sealed; return protectForCurrentUser ("new", 3, sealed); } },
        { "opening", [&sealedBefore] { juce::MemoryBlock clear; return unprotectForCurrentUser (sealedBefore.getData(), sealedBefore.getSize(), clear); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        test::ScopedUserHome userHome;
        const auto keyFile = getUserProtectionKeyFile();
        sealedBefore = seal ("old secret");
        juce::MemoryBlock keyBefore;
        ASSERT_TRUE (keyFile.loadFileAsData (keyBefore));

        {
            // The descriptors are taken only within this block. Reading the key file needs one
            // too, so both copies of the key are loaded outside it.
            test::ScopedNoFreeDescriptors noDescriptors;
            ASSERT_TRUE (noDescriptors.isActive());
            EXPECT_FALSE (c.attempt());
        }

        juce::MemoryBlock keyAfter;
        ASSERT_TRUE (keyFile.loadFileAsData (keyAfter));
        EXPECT_PRED_FORMAT2 (test::sameBytes, keyAfter, keyBefore);
        // A key mistaken for damaged would have been set aside and left a second entry here.
        EXPECT_EQ (keyFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        EXPECT_EQ (openSealed (sealedBefore), "old secret");
        EXPECT_EQ (openSealed (seal ("later")), "later");
    }
}

TEST (UserDataProtection, ConcurrentFirstUseAgreesOnOneKey)
{
    test::ScopedUserHome userHome;
    constexpr int threadCount = 4;
    // Each thread writes only its own element, so the array needs no lock.
    juce::MemoryBlock sealed[threadCount];
    std::vector<std::thread> threads;

    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&sealed, i] { protectForCurrentUser ("same", 4, sealed[i]); });

    for (auto& thread : threads)
        thread.join();

    // Opened after all threads are done, with the key that ended up on disk. A thread that had
    // sealed under a key of its own, since replaced, would leave a value that fails here.
    for (const auto& value : sealed)
        EXPECT_EQ (openSealed (value), "same");
}

} // namespace
} // namespace korvalin
