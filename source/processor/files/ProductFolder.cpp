/*
 * Derives the other paths from getProductFolder(), so changing the folder name there moves the
 * presets and the bridge file together.
 */
#include "processor/files/ProductFolder.h"

#include "platform/system/UserFolders.h"

namespace korvalin
{

juce::File getProductFolder()
{
    return getUserApplicationDataFolder().getChildFile ("Korvalin Sync");
}

juce::File getPresetsFolder()
{
    return getProductFolder().getChildFile ("presets");
}

juce::File getBridgeFile()
{
    return getProductFolder().getChildFile ("bridge.json");
}

} // namespace korvalin
