#include "processor/files/BridgeFile.h"

#include "platform/system/UserDataProtection.h"
#include "processor/files/BridgeFileReading.h"
#include "processor/files/FileReplacement.h"
#include "processor/files/ProductFolder.h"
#include "processor/files/StaleTemporaryFiles.h"
#include "records/text/Utf8Text.h"

#include <cstring>

namespace korvalin
{

namespace
{
    // Neither an application key (letters, digits, '-') nor a hexadecimal key can start with '$'.
    constexpr const char* protectedPrefix = "$kvp1$";
}

juce::String protectCredential (const juce::String& clearText)
{
    juce::MemoryBlock sealed;

    if (! protectForCurrentUser (clearText.toRawUTF8(), clearText.getNumBytesAsUTF8(), sealed))
        return {};

    return protectedPrefix + juce::Base64::toBase64 (sealed.getData(), sealed.getSize());
}

juce::String readCredential (const juce::String& storedText)
{
    if (! storedText.startsWith (protectedPrefix))
        return storedText;

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, storedText.substring (juce::String (protectedPrefix).length())))
        return {};

    juce::MemoryBlock clear;

    if (! unprotectForCurrentUser (decoded.getData(), decoded.getDataSize(), clear))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (clear.getData()), static_cast<int> (clear.getSize()));
}

namespace
{
    bool holdsTheSameIds (const juce::var& read, const juce::Array<int>& channelIds)
    {
        const auto* array = read.getArray();

        if (array == nullptr || array->size() != channelIds.size())
            return false;

        for (int i = 0; i < channelIds.size(); ++i)
            if (! array->getReference (i).isInt() || static_cast<int> (array->getReference (i)) != channelIds[i])
                return false;

        return true;
    }

    /** Whether a bridge file of these bytes reads, as every reader reads it, as exactly these values. */
    bool readsBackAs (const char* bytes, size_t size, const juce::String& bridgeIp, const juce::String& username,
                      const juce::String& clientKey, const juce::String& entertainmentConfigId,
                      const juce::Array<int>& channelIds)
    {
        const auto read = parseBridgeFileBytes (bytes, size);

        return read["bridgeIp"].toString() == bridgeIp
            && readCredential (read["username"].toString()) == username
            && readCredential (read["clientKey"].toString()) == clientKey
            && read["entertainmentConfigId"].toString() == entertainmentConfigId
            && holdsTheSameIds (read["channelIds"], channelIds);
    }

    /** Why a bridge file of this text would not read back as written, in words for the user. */
    juce::String whyTheTextIsRefused (const juce::String& text, const juce::File& target)
    {
        // Credentials are never lost to a refusal, but there are none to keep when no file holds them yet.
        const auto kept = bridgeFileCounts (target) ? "; the saved file is kept." : ".";

        if (text.getNumBytesAsUTF8() > BridgeFileLimits::maxBytes)
            return "Not saved - these values are too long for " + target.getFileName()
                 + " (" + juce::String (BridgeFileLimits::maxBytes / 1024) + " KiB at most)" + kept;

        // Pasted bytes can decode to a surrogate or to a value beyond U+10FFFF, which no UTF-8 file holds:
        // the readers would see U+FFFD in their place.
        if (std::strcmp (makeWellFormed (text).toRawUTF8(), text.toRawUTF8()) != 0)
            return "Not saved - these values hold characters that are not valid Unicode, which "
                 + target.getFileName() + " cannot store" + kept;

        return "Not saved - these values cannot be stored in " + target.getFileName() + kept;
    }
}

juce::Result writeBridgeFile (const juce::String& bridgeIp, const juce::String& username, const juce::String& clientKey,
                              const juce::String& entertainmentConfigId, const juce::Array<int>& channelIds)
{
    const auto target = getBridgeFile();
    const auto couldNotWrite = juce::Result::fail ("Could not write " + target.getFullPathName());
    const auto protectedUsername = protectCredential (username);
    const auto protectedClientKey = protectCredential (clientKey);

    // A credential is never stored in clear text: without protection there is no file.
    if (protectedUsername.isEmpty() || protectedClientKey.isEmpty())
        return couldNotWrite;

    juce::Array<juce::var> ids;

    for (const int id : channelIds)
        ids.add (id);

    auto* object = new juce::DynamicObject();
    object->setProperty ("bridgeIp", bridgeIp);
    object->setProperty ("username", protectedUsername);
    object->setProperty ("clientKey", protectedClientKey);
    object->setProperty ("entertainmentConfigId", entertainmentConfigId);
    object->setProperty ("channelIds", ids);
    const auto text = juce::JSON::toString (juce::var (object), false);

    // What the readers would not read back as these values must not replace a file they can read: the
    // credentials in it are handed out only once, at pairing. The check reads the very bytes to be written.
    if (! readsBackAs (text.toRawUTF8(), text.getNumBytesAsUTF8(), bridgeIp, username, clientKey, entertainmentConfigId, channelIds))
        return juce::Result::fail (whyTheTextIsRefused (text, target));

    target.getParentDirectory().createDirectory();

    if (! replaceFileWithText (target, text))
        return couldNotWrite;

    removeStaleReplacementFiles (target.getParentDirectory());
    return juce::Result::ok();
}

} // namespace korvalin
