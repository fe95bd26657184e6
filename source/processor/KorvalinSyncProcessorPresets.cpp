#include "processor/KorvalinSyncProcessor.h"
#include "platform/system/RegularFileReading.h"
#include "processor/files/FileReplacement.h"
#include "processor/files/ProductFolder.h"
#include "processor/files/SafeXmlReading.h"
#include "processor/files/StaleTemporaryFiles.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

namespace
{
    /** A preset name becomes a file name: a name that could reach outside the presets folder
        (a path separator of either platform, a "." or ".." component, a NUL) names no preset. */
    juce::File getPresetFile (const juce::String& name)
    {
        if (name.containsChar ('/') || name.containsChar ('\\') || name.containsChar (0)
            || name == "." || name == "..")
            return {};

        const auto folder = getPresetsFolder();

        if (folder == juce::File())
            return {};

        const auto file = folder.getChildFile (name + ".xml");
        return file.getParentDirectory() == folder ? file : juce::File();
    }
}

juce::File KorvalinSyncProcessor::getPresetsFolder()
{
    return korvalin::getPresetsFolder();
}

void KorvalinSyncProcessor::savePreset (const juce::String& name)
{
    const auto file = getPresetFile (name);

    if (file == juce::File())
        return;

    file.getParentDirectory().createDirectory();

    if (const auto xml = parameters.copyState().createXml())
        if (replaceFileWithText (file, xml->toString()))
            removeStaleReplacementFiles (file.getParentDirectory(), ".xml");
}

bool KorvalinSyncProcessor::loadPreset (const juce::String& name)
{
    const auto file = getPresetFile (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    const auto xml = readSavedTreeXml (loadFileAsWellFormedText (file, SavedTreeLimits::maxBytes));
    return xml != nullptr && replaceStateFrom (*xml);
}

void KorvalinSyncProcessor::deletePreset (const juce::String& name)
{
    const auto file = getPresetFile (name);

    // Only a file is removed: deleteFile would also take away an empty folder of that name.
    if (file.existsAsFile())
        file.deleteFile();
}

bool KorvalinSyncProcessor::presetExists (const juce::String& name) const
{
    return getPresetFile (name).existsAsFile();
}

juce::StringArray KorvalinSyncProcessor::listPresets() const
{
    juce::StringArray names;
    const auto folder = getPresetsFolder();

    if (! folder.isDirectory())
        return names;

    // Only names that loadPreset and deletePreset can open are listed: the extension exactly as they add it,
    // something before it, no temporary file of an interrupted save, and a regular file, which a load reads
    // without waiting.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto fileName = entry.getFile().getFileName();

        if (fileName.endsWith (".xml") && fileName.length() > 4 && ! isReplacementTemporaryName (fileName, ".xml")
            && isRegularFile (entry.getFile()))
            names.add (fileName.dropLastCharacters (4));
    }

    names.sort (true);
    return names;
}

} // namespace korvalin
