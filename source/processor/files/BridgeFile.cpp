#include "processor/files/BridgeFile.h"

#include "platform/system/UserDataProtection.h"
#include "processor/files/FileReplacement.h"
#include "processor/files/ProductFolder.h"
#include "processor/files/StaleTemporaryFiles.h"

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

bool writeBridgeFile (const juce::String& bridgeIp, const juce::String& username, const juce::String& clientKey,
                      const juce::String& entertainmentConfigId, const juce::Array<int>& channelIds)
{
    const auto protectedUsername = protectCredential (username);
    const auto protectedClientKey = protectCredential (clientKey);

    // A credential is never stored in clear text: without protection there is no file.
    if (protectedUsername.isEmpty() || protectedClientKey.isEmpty())
        return false;

    juce::Array<juce::var> ids;

    for (const int id : channelIds)
        ids.add (id);

    auto* object = new juce::DynamicObject();
    object->setProperty ("bridgeIp", bridgeIp);
    object->setProperty ("username", protectedUsername);
    object->setProperty ("clientKey", protectedClientKey);
    object->setProperty ("entertainmentConfigId", entertainmentConfigId);
    object->setProperty ("channelIds", ids);
    const juce::var file (object);

    const auto target = getBridgeFile();
    target.getParentDirectory().createDirectory();

    if (! replaceFileWithText (target, juce::JSON::toString (file, false)))
        return false;

    removeStaleReplacementFiles (target.getParentDirectory());
    return true;
}

} // namespace korvalin
