#include "KorvalinSyncProcessor.h"
#include "FileReplacement.h"
#include "ProductFolder.h"
#include "Utf8Text.h"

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
        replaceFileWithText (file, xml->toString());
}

bool KorvalinSyncProcessor::loadPreset (const juce::String& name)
{
    const auto file = getPresetFile (name);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    const auto xml = juce::parseXML (loadFileAsWellFormedText (file));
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

    // The extension is matched ignoring case, as the file systems the presets come from do. A file named just
    // ".xml" keeps its whole name, so no entry is ever empty.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (file.getFileName().endsWithIgnoreCase (".xml"))
            names.add (file.getFileNameWithoutExtension());
    }

    names.sort (true);
    return names;
}

} // namespace korvalin
