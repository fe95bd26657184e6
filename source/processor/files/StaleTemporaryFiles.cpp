#include "processor/files/StaleTemporaryFiles.h"

namespace korvalin
{

bool isReplacementTemporaryName (const juce::String& fileName, const juce::String& extension)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (extension))
        return false;

    const auto stem = fileName.dropLastCharacters (extension.length());
    const auto marker = stem.lastIndexOf ("_temp");

    if (marker < 1)
        return false;

    // The framework's random part, and the counter it appends when that name was taken.
    const auto tail = stem.substring (marker + 5);
    return tail.isNotEmpty() && tail.containsOnly ("0123456789abcdef_");
}

void removeStaleReplacementFiles (const juce::File& folder, const juce::String& extension)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    const auto staleBefore = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (isReplacementTemporaryName (file.getFileName(), extension) && file.getLastModificationTime() < staleBefore)
            file.deleteFile();
    }
}

} // namespace korvalin
