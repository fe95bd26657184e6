#include "platform/system/UserDataProtection.h"
#include "platform/system/UserFolders.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/gcm.h>
#include <mbedtls/platform_util.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalin
{

namespace
{
    constexpr size_t keySize = 32;
    constexpr size_t nonceSize = 12;
    constexpr size_t tagSize = 16;

    // Binds every sealed value to this purpose, so bytes sealed for something else never open here.
    constexpr unsigned char associatedData[] = "korvalin-sync user data v1";
    constexpr size_t associatedDataSize = sizeof (associatedData) - 1;

    struct Key
    {
        ~Key() { mbedtls_platform_zeroize (bytes, sizeof (bytes)); }

        unsigned char bytes[keySize] {};
    };

    /** CTR-DRBG seeded from the system's entropy source. */
    class RandomSource
    {
    public:
        RandomSource()
        {
            mbedtls_entropy_init (&entropy);
            mbedtls_ctr_drbg_init (&drbg);

            static constexpr unsigned char personalisation[] = "korvalin-sync user key";
            seeded = mbedtls_ctr_drbg_seed (&drbg, mbedtls_entropy_func, &entropy,
                                            personalisation, sizeof (personalisation) - 1) == 0;
        }

        ~RandomSource()
        {
            mbedtls_ctr_drbg_free (&drbg);
            mbedtls_entropy_free (&entropy);
        }

        bool fill (unsigned char* destination, size_t size)
        {
            return seeded && mbedtls_ctr_drbg_random (&drbg, destination, size) == 0;
        }

    private:
        mbedtls_entropy_context entropy;
        mbedtls_ctr_drbg_context drbg;
        bool seeded = false;

        JUCE_DECLARE_NON_COPYABLE (RandomSource)
    };

    bool readExactly (int fd, unsigned char* destination, size_t size)
    {
        while (size > 0)
        {
            const auto got = ::read (fd, destination, size);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                return false;

            destination += got;
            size -= static_cast<size_t> (got);
        }

        return true;
    }

    bool writeExactly (int fd, const unsigned char* source, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, source, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            source += written;
            size -= static_cast<size_t> (written);
        }

        return true;
    }

    /** found: the key was read. missing: there is no key file. unusable: the file is bad by what it is and may
        be set aside. unavailable: it could not be read for a reason of the moment (no free descriptor, no
        memory, an I/O error), which says nothing about the key, so it stays. */
    enum class KeyState { found, missing, unusable, unavailable };

    /** Which file a key read judged, so that only that file is ever set aside. */
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };

    /** The key is taken only from a regular file of exactly the key's size that the user owns and may read,
        and nobody else may read, write or run. */
    bool canHoldTheKey (const struct stat& info)
    {
        return S_ISREG (info.st_mode)
            && info.st_uid == ::geteuid()
            && (info.st_mode & S_IRUSR) != 0
            && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0
            && info.st_size == static_cast<off_t> (keySize);
    }

    /** Opening never follows a link and never waits for a writer. */
    KeyState readKey (const juce::File& file, Key& key, FileIdentity* judged = nullptr)
    {
        const auto path = file.getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};

        if (fd < 0)
        {
            if (errno == ENOENT)
                return KeyState::missing;

            // The open fails for what the file is (a link, a socket) and for passing reasons alike: only the
            // file's own description tells the two apart.
            if (::lstat (path.toRawUTF8(), &info) != 0)
                return errno == ENOENT ? KeyState::missing : KeyState::unavailable;

            if (judged != nullptr)
                *judged = { info.st_dev, info.st_ino };

            return canHoldTheKey (info) ? KeyState::unavailable : KeyState::unusable;
        }

        auto state = KeyState::unavailable;

        if (::fstat (fd, &info) == 0)
        {
            if (judged != nullptr)
                *judged = { info.st_dev, info.st_ino };

            if (! canHoldTheKey (info))
                state = KeyState::unusable;
            else if (readExactly (fd, key.bytes, keySize))
                state = KeyState::found;
        }

        ::close (fd);
        return state;
    }

    /** Renames an unusable key file to "user.key.damaged-" + random digits beside it, keeping its content.
        A file that is no longer the one judged (another process has just replaced it) stays where it is. */
    bool setAsideKey (const juce::File& file, const FileIdentity& judged, RandomSource& random)
    {
        const auto path = file.getFullPathName();
        struct stat info {};

        if (::lstat (path.toRawUTF8(), &info) != 0)
            return errno == ENOENT;

        if (info.st_dev != judged.device || info.st_ino != judged.inode)
            return true;

        unsigned char suffix[8] {};

        if (! random.fill (suffix, sizeof (suffix)))
            return false;

        const auto aside = file.getSiblingFile (file.getFileName() + ".damaged-"
                                                + juce::String::toHexString (suffix, static_cast<int> (sizeof (suffix)), 0));
        return ::rename (path.toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0 || errno == ENOENT;
    }

    /** Creates the folder and any missing parent, all private to the user; a folder that another thread
        or process creates at the same moment counts as created. */
    bool createPrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();

        if (::mkdir (path.toRawUTF8(), 0700) == 0 || errno == EEXIST)
            return folder.isDirectory();

        const auto parent = folder.getParentDirectory();

        if (errno != ENOENT || parent == folder || ! createPrivateFolder (parent))
            return false;

        return (::mkdir (path.toRawUTF8(), 0700) == 0 || errno == EEXIST) && folder.isDirectory();
    }

    /** Writes a new key under a private temporary name and links it into place, so that the key file
        is never readable by others, never seen half-written, and never replaced once it exists. */
    KeyState createKey (const juce::File& file, Key& key)
    {
        const auto folder = file.getParentDirectory();

        if (! createPrivateFolder (folder))
            return KeyState::unavailable;

        RandomSource random;
        unsigned char nameBytes[8] {};

        if (! random.fill (key.bytes, keySize) || ! random.fill (nameBytes, sizeof (nameBytes)))
            return KeyState::unavailable;

        const auto temporary = folder.getChildFile (".user.key-" + juce::String::toHexString (nameBytes, static_cast<int> (sizeof (nameBytes)), 0));
        const auto temporaryPath = temporary.getFullPathName();
        const int fd = ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return KeyState::unavailable;

        bool written = writeExactly (fd, key.bytes, keySize) && ::fsync (fd) == 0;
        written = (::close (fd) == 0) && written;

        auto result = KeyState::unavailable;

        if (written)
        {
            if (::link (temporaryPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
                result = KeyState::found;
            else if (errno == EEXIST)
                result = KeyState::missing;  // another process created the key first: use that one
        }

        ::unlink (temporaryPath.toRawUTF8());
        return result;
    }

    bool getOrCreateKey (Key& key)
    {
        const auto file = getUserProtectionKeyFile();

        if (file == juce::File())
            return false;

        FileIdentity judged;

        switch (readKey (file, key, &judged))
        {
            case KeyState::found:
                return true;

            case KeyState::unusable:
            {
                // A damaged key opens nothing and would block every later save: a new key replaces it.
                RandomSource random;

                if (! setAsideKey (file, judged, random))
                    return false;

                break;
            }

            case KeyState::unavailable:
                return false;  // says nothing about the key, which serves again next time

            case KeyState::missing:
                break;
        }

        switch (createKey (file, key))
        {
            case KeyState::found:       return true;
            case KeyState::missing:     break;
            case KeyState::unusable:
            case KeyState::unavailable: return false;
        }

        return readKey (file, key) == KeyState::found;
    }

    bool sealWithKey (const Key& key, const unsigned char* nonce, const unsigned char* input, size_t length,
                     unsigned char* output, unsigned char* tag)
    {
        mbedtls_gcm_context gcm;
        mbedtls_gcm_init (&gcm);
        const bool ok = mbedtls_gcm_setkey (&gcm, MBEDTLS_CIPHER_ID_AES, key.bytes, keySize * 8) == 0
                     && mbedtls_gcm_crypt_and_tag (&gcm, MBEDTLS_GCM_ENCRYPT, length, nonce, nonceSize,
                                                   associatedData, associatedDataSize, input, output, tagSize, tag) == 0;
        mbedtls_gcm_free (&gcm);
        return ok;
    }

    bool openWithKey (const Key& key, const unsigned char* nonce, const unsigned char* input, size_t length,
                     const unsigned char* tag, unsigned char* output)
    {
        mbedtls_gcm_context gcm;
        mbedtls_gcm_init (&gcm);
        const bool ok = mbedtls_gcm_setkey (&gcm, MBEDTLS_CIPHER_ID_AES, key.bytes, keySize * 8) == 0
                     && mbedtls_gcm_auth_decrypt (&gcm, length, nonce, nonceSize, associatedData, associatedDataSize,
                                                  tag, tagSize, input, output) == 0;
        mbedtls_gcm_free (&gcm);
        return ok;
    }
}

juce::File getUserProtectionKeyFile()
{
    const auto dataFolder = getUserDataFolder();

    if (dataFolder == juce::File())
        return {};

    return dataFolder.getChildFile (".korvalin-sync").getChildFile ("user.key");
}

bool protectForCurrentUser (const void* data, size_t size, juce::MemoryBlock& sealed)
{
    sealed.reset();
    Key key;

    if (! getOrCreateKey (key))
        return false;

    juce::MemoryBlock result (nonceSize + size + tagSize, true);
    auto* nonce = static_cast<unsigned char*> (result.getData());
    auto* ciphertext = nonce + nonceSize;
    auto* tag = ciphertext + size;

    RandomSource random;

    if (! random.fill (nonce, nonceSize)
        || ! sealWithKey (key, nonce, static_cast<const unsigned char*> (data), size, ciphertext, tag))
        return false;

    sealed = std::move (result);
    return true;
}

bool unprotectForCurrentUser (const void* data, size_t size, juce::MemoryBlock& clear)
{
    clear.reset();

    if (data == nullptr || size < nonceSize + tagSize)
        return false;

    Key key;

    if (readKey (getUserProtectionKeyFile(), key) != KeyState::found)
        return false;

    const auto* nonce = static_cast<const unsigned char*> (data);
    const auto length = size - nonceSize - tagSize;
    const auto* ciphertext = nonce + nonceSize;
    const auto* tag = ciphertext + length;

    juce::MemoryBlock result (length, true);

    if (! openWithKey (key, nonce, ciphertext, length, tag, static_cast<unsigned char*> (result.getData())))
    {
        result.fillWith (0);
        return false;
    }

    clear = std::move (result);
    return true;
}

} // namespace korvalin
