/*
 * Holds the table of programs the tests may start and tells whether a given one can be run on this
 * machine. A bare name has to be in the table and then be found as an executable file on PATH; an
 * absolute path only has to name an existing file. getProgramOfCommand reduces a whole command
 * line to the one name that isProgramInstalled takes. The checks start no program and keep no
 * results, so a changed PATH counts from the next call.
 */
#include "OutsidePrograms.h"

#include <cstdlib>

#include <unistd.h>

namespace korvalin::test
{

std::vector<OutsideProgram> getOutsidePrograms()
{
    // One entry a line: scripts/check-packages.sh reads them as they stand here.
    return {
        { "env", "coreutils" },
        { "mount", "mount" },
        { "import", "imagemagick-6.q16" },
        { "ip", "iproute2" },
        { "openssl", "openssl" },
        { "pactl", "pulseaudio-utils" },
        { "paplay", "pulseaudio-utils" },
        { "pulseaudio", "pulseaudio" },
        { "sh", "dash" },
        { "unshare", "util-linux" },
        { "xdotool", "xdotool" },
        { "xprop", "x11-utils" },
    };
}

namespace
{
    bool isOnSearchPath (const juce::String& program)
    {
        // getenv gives null when PATH is unset; the empty string used instead yields no folder to
        // search, so the answer is false.
        const auto* path = std::getenv ("PATH");

        for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", ""))
        {
            // juce::File expects an absolute path, so empty and relative entries are passed over:
            // of "/usr/bin::tools" only /usr/bin is searched.
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto file = juce::File (folder).getChildFile (program);

            // access() with X_OK also succeeds on a folder that may be entered, hence the test for
            // a file first.
            if (file.existsAsFile() && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
                return true;
        }

        return false;
    }
} // namespace

::testing::AssertionResult isProgramInstalled (const juce::String& program)
{
    // A program named by its path is one of this project's own, built with the tests.
    if (juce::File::isAbsolutePath (program))
        return juce::File (program).existsAsFile() ? ::testing::AssertionSuccess()
                                                   : ::testing::AssertionFailure() << program << " has not been built";

    for (const auto& known : getOutsidePrograms())
    {
        if (program != known.name)
            continue;

        if (isOnSearchPath (program))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << program << " is not installed: apt-get install " << known.package
                                             << " (scripts/setup.sh installs it)";
    }

    return ::testing::AssertionFailure() << program << " is not among the outside programs that tests/support/OutsidePrograms.cpp "
                                            "names, so nothing makes sure that it is installed";
}

juce::String getProgramOfCommand (const juce::StringArray& arguments)
{
    // The empty name returned here fails isProgramInstalled, since no entry of the table matches
    // it.
    if (arguments.isEmpty())
        return {};

    if (arguments[0] != "env")
        return arguments[0];

    // env's own options and the variables it sets come before the command.
    for (int i = 1; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];

        // -u takes the next word as its value, so both are skipped: "env -u PULSE_SERVER HOME=/x
        // pulseaudio -n" gives "pulseaudio". Without the extra step PULSE_SERVER would pass for
        // the program.
        if (word == "-u")
            ++i;
        else if (! word.startsWith ("-") && ! word.contains ("="))
            return word;
    }

    // Nothing but options and assignments followed, so env itself is the program that runs.
    return arguments[0];
}

} // namespace korvalin::test
