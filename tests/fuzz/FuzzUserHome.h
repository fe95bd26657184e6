#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace korvalin::fuzz
{

/** Points HOME and the XDG folders at a fresh temporary folder for the whole run, so that presets, the
    bridge file and the per-user key are never the real ones; the folder goes when the run ends. */
inline const juce::File& useTemporaryUserHome()
{
    static const juce::File home = []
    {
        const auto folder = juce::File::createTempFile ("korvalin-fuzz-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { juce::File (::getenv ("HOME")).deleteRecursively(); });
        return folder;
    }();

    return home;
}

} // namespace korvalin::fuzz
