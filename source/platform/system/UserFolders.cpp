/*
 * Works out the user's data and configuration folders from the environment, with a fixed place to
 * fall back on. An empty File means no answer at every step, so callers must test for it.
 */
#include "platform/system/UserFolders.h"

#include <cstdlib>

namespace korvalin
{

namespace
{
    // The base-directory convention ignores relative paths in these variables.
    juce::File absolutePathFromEnvironment (const char* name)
    {
        const char* value = std::getenv (name);

        if (value == nullptr)
            return {};

        const auto path = juce::String::fromUTF8 (value);
        // A relative value such as "data" gives an empty File, so the caller falls back as if the
        // variable were unset.
        return path.startsWithChar ('/') ? juce::File (path) : juce::File();
    }
}

juce::File getUserApplicationDataFolder()
{
    const auto fromEnvironment = absolutePathFromEnvironment ("XDG_CONFIG_HOME");

    if (fromEnvironment != juce::File())
        return fromEnvironment;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getUserDataFolder()
{
    const auto fromEnvironment = absolutePathFromEnvironment ("XDG_DATA_HOME");

    if (fromEnvironment != juce::File())
        return fromEnvironment;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // A child of an empty path would no longer compare equal to an empty File, and callers would
    // take it for a real folder.
    if (home == juce::File())
        return {};

    return home.getChildFile (".local").getChildFile ("share");
}

} // namespace korvalin
