#include "processor/files/FileReplacement.h"
#include "processor/files/ReplacementTemporaryNames.h"

namespace korvalin
{

namespace
{
    /** A file beside the target under a temporary name that nothing in the folder has yet. */
    juce::File newTemporaryFileBeside (const juce::File& target)
    {
        const auto folder = target.getParentDirectory();
        auto file = folder.getChildFile (newReplacementTemporaryName());

        while (file.exists())
            file = folder.getChildFile (newReplacementTemporaryName());

        return file;
    }
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    if (target == juce::File())
        return false;

    juce::TemporaryFile temporary (target, newTemporaryFileBeside (target));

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
