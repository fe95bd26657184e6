/*
 * Scans one folder, without its subfolders, and deletes files that pass both a name test and an
 * age test.
 */
#include "processor/files/StaleTemporaryFiles.h"
#include "processor/files/ReplacementTemporaryNames.h"

namespace korvalin
{

void removeStaleReplacementFiles (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    const auto staleBefore = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        // The result of the deletion is ignored, so a file that can't be removed stays for a later
        // call.
        if (isReplacementTemporaryName (file.getFileName()) && file.getLastModificationTime() < staleBefore)
            file.deleteFile();
    }
}

} // namespace korvalin
