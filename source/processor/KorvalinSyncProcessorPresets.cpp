#include "processor/KorvalinSyncProcessor.h"
#include "platform/system/RegularFileReading.h"
#include "processor/files/FileReplacement.h"
#include "processor/files/ProductFolder.h"
#include "processor/files/SafeXmlReading.h"
#include "processor/files/SavedTreeWriting.h"
#include "processor/files/StaleTemporaryFiles.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

namespace
{
    // The longest file name the file systems in use hold, in bytes; the preset's file adds ".xml".
    constexpr size_t maxFileNameBytes = 255;
    constexpr size_t maxNameBytes = maxFileNameBytes - 4;

    /** A preset name becomes a file name: an empty name, or one that could reach outside the presets folder
        (a path separator of either platform, a "." or ".." component, a NUL), names no preset. */
    bool staysInTheFolder (const juce::String& name)
    {
        return ! (name.isEmpty() || name.containsChar ('/') || name.containsChar ('\\') || name.containsChar (0)
                  || name == "." || name == "..");
    }

    /** The one rule for which names save, load, delete and the list accept: the preset's file, or none. */
    juce::File getPresetFile (const juce::String& name)
    {
        if (! staysInTheFolder (name))
            return {};

        const auto folder = getPresetsFolder();

        if (folder == juce::File())
            return {};

        // Joined as text: the framework reads a child path that begins with "~" as the home folder.
        const auto file = juce::File::createFileWithoutCheckingPath (folder.getFullPathName()
                                                                     + juce::File::getSeparatorString() + name + ".xml");
        return file.getParentDirectory() == folder ? file : juce::File();
    }

    /** One line on why no preset file can bear the name, or nothing when one can. */
    juce::String whyNoFileCanBearTheName (const juce::String& name)
    {
        if (name.isEmpty())
            return "Please type a name for the preset.";

        if (name.containsChar ('/') || name.containsChar ('\\'))
            return "A preset name cannot hold \"/\" or \"\\\".";

        if (! staysInTheFolder (name))
            return "\"" + name + "\" cannot name a preset.";

        if (name.getNumBytesAsUTF8() > maxNameBytes)
            return "The name is too long for a file name; please shorten it.";

        return {};
    }
}

juce::File KorvalinSyncProcessor::getPresetsFolder()
{
    return korvalin::getPresetsFolder();
}

juce::Result KorvalinSyncProcessor::savePreset (const juce::String& name)
{
    if (const auto why = whyNoFileCanBearTheName (name); why.isNotEmpty())
        return juce::Result::fail (why);

    const auto file = getPresetFile (name);
    const auto folder = file.getParentDirectory();
    const auto xml = createSavedTreeXml (parameters.copyState());
    const auto text = xml != nullptr ? xml->toString() : juce::String();

    // A preset reported saved must load as saved; one that would not is not written, and a saved one stays.
    if (xml != nullptr && ! readsBackAsSavedTree (text, *xml))
        return juce::Result::fail ("These settings would not load back from a preset file; the preset was not saved.");

    if (file == juce::File() || ! folder.createDirectory() || xml == nullptr || ! replaceFileWithText (file, text))
        return juce::Result::fail ("Could not write the preset in " + korvalin::getPresetsFolder().getFullPathName() + ".");

    removeStaleReplacementFiles (folder);
    return juce::Result::ok();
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
    // before it a name that their own rule takes, and a regular file, which a load reads without waiting.
    // No temporary file of a save ends in the extension.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto fileName = entry.getFile().getFileName();
        const auto name = fileName.dropLastCharacters (4);

        if (fileName.endsWith (".xml") && getPresetFile (name) != juce::File() && isRegularFile (entry.getFile()))
            names.add (name);
    }

    names.sort (true);
    return names;
}

} // namespace korvalin
