/*
 * Checks where a user's configuration and data folders lie, and that text sealed for the current
 * user opens again only unchanged and with that user's key. Each test first makes its own home,
 * because folders and key file are found through the environment. The first seal in a home creates
 * the key and later calls reuse it. A refused call is expected to leave its output empty.
 */
#include "platform/UserDataProtection.h"
#include "platform/UserFolders.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace korvalin
{
namespace
{

namespace fs = std::filesystem;

// The length leaves out the terminating zero, so "secret" is sealed as 6 bytes.
juce::MemoryBlock seal (const juce::String& text)
{
    juce::MemoryBlock sealed;
    EXPECT_TRUE (protectForCurrentUser (text.toRawUTF8(), text.getNumBytesAsUTF8(), sealed));
    return sealed;
}

// Returns the output block even after a refusal, so that a caller comparing with "" also proves
// that no clear text came out.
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
    // An empty value counts as unset, just like the relative one above.
    EXPECT_EQ (getUserDataFolder(), userHome.getHome().getChildFile (".local/share"));
    EXPECT_FALSE (userHome.getConfigFolder().exists());
}

TEST (UserDataProtection, SealedBytesOpenOnlyUnchangedAndOnlyForTheirUser)
{
    test::ScopedUserHome userHome;
    const auto sealed = seal ("secret");
    EXPECT_EQ (sealed.getSize(), 12u + 6u + 16u);
    EXPECT_EQ (openSealed (sealed), "secret");

    for (size_t i = 0; i < sealed.getSize(); ++i)
    {
        // A fresh copy each round keeps the damage to a single flipped bit, so every one of the 34
        // positions has to be covered by itself.
        auto damaged = sealed;
        static_cast<uint8_t*> (damaged.getData())[i] ^= 0x01;
        EXPECT_EQ (openSealed (damaged, false), "") << "byte " << i;
    }

    juce::MemoryBlock clear;
    // 27 bytes is one less than the 28 that sealing adds, too short even for an empty text.
    EXPECT_FALSE (unprotectForCurrentUser (sealed.getData(), 27, clear));
    EXPECT_FALSE (unprotectForCurrentUser (nullptr, 0, clear));

    test::ScopedUserHome otherUser;
    EXPECT_EQ (openSealed (sealed, false), "");
    EXPECT_FALSE (getUserProtectionKeyFile().exists());  // opening never creates a key
    // From here on this user has a key too, so the next refusal is due to a different key and not
    // to a missing one.
    seal ("theirs");
    EXPECT_EQ (openSealed (sealed, false), "");
}

TEST (UserDataProtection, KeyFileIsPrivateOutsideTheProductFolderAndCreatedOnce)
{
    test::ScopedUserHome userHome;
    const auto keyFile = getUserProtectionKeyFile();
    EXPECT_EQ (keyFile, userHome.getDataFolder().getChildFile (".korvalin-sync/user.key"));
    EXPECT_FALSE (keyFile.isAChildOf (userHome.getProductFolder()));
    EXPECT_FALSE (keyFile.exists());

    // A permissive umask must not widen the key file's or its folder's mode.
    const auto previousMask = ::umask (0);
    // This call creates the key, with nothing masked out, so the exact modes checked below must be
    // set by the creating code. The mask applies to the whole process and is put back right after.
    const auto sealed = seal ("a");
    ::umask (previousMask);

    const auto path = fs::path (keyFile.getFullPathName().toStdString());
    EXPECT_EQ (fs::file_size (path), 32u);
    EXPECT_EQ (fs::status (path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ (fs::status (path.parent_path()).permissions(), fs::perms::owner_all);

    juce::MemoryBlock keyBefore;
    ASSERT_TRUE (keyFile.loadFileAsData (keyBefore));
    seal ("b");
    juce::MemoryBlock keyAfter;
    ASSERT_TRUE (keyFile.loadFileAsData (keyAfter));
    EXPECT_EQ (keyBefore, keyAfter);
    // The key is the folder's only entry, so creating it left no temporary file behind.
    EXPECT_EQ (keyFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (openSealed (sealed), "a");
}

TEST (UserDataProtection, AnUnusableKeyFileRefusesInsteadOfReplacingIt)
{
    test::ScopedUserHome userHome;
    const auto keyFile = getUserProtectionKeyFile();
    keyFile.getParentDirectory().createDirectory();
    // 5 bytes instead of 32. Writing a new key over it would make everything sealed with the old
    // one impossible to open.
    ASSERT_TRUE (keyFile.replaceWithText ("short"));

    juce::MemoryBlock sealed;
    EXPECT_FALSE (protectForCurrentUser ("x", 1, sealed));
    EXPECT_EQ (sealed.getSize(), 0u);
    EXPECT_EQ (keyFile.loadFileAsString(), "short");
}

TEST (UserDataProtection, ConcurrentFirstUseAgreesOnOneKey)
{
    test::ScopedUserHome userHome;
    constexpr int threadCount = 4;
    juce::MemoryBlock sealed[threadCount];
    std::vector<std::thread> threads;

    // Each thread writes only its own slot, so the blocks need no lock; the race is for the key
    // file alone.
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&sealed, i] { protectForCurrentUser ("same", 4, sealed[i]); });

    for (auto& thread : threads)
        thread.join();

    // A block sealed with a key that lost the race would not open with the one on disk.
    for (const auto& value : sealed)
        EXPECT_EQ (openSealed (value), "same");
}

} // namespace
} // namespace korvalin
