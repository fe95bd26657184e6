/*
 * Walks one folder without descending, tests each full file name for the extension, and sorts once
 * at the end; a path that is no directory returns early.
 */
#include "ui/PresetListing.h"

namespace korvalin
{

juce::StringArray listPresetNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    if (! folder.isDirectory())
        return names;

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
