#include "processor/files/FileReplacement.h"

namespace korvalin
{

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // Unbuffered, so that a short write is reported by write() instead of being lost in a later flush.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (out.failedToOpen())
            return false;

        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace korvalin
