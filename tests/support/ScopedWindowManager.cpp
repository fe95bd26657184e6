/*
 * Starts openbox as a child process and polls the root window through xprop until the window
 * manager has announced itself, for up to 10 s.
 */
#include "ScopedWindowManager.h"

#include "WaitFor.h"

namespace korvalin::test
{

juce::String runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess child;

    if (! child.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    // Reads until the child's output ends, so a full pipe cannot block it, and only then asks for
    // the exit code.
    const auto output = child.readAllProcessOutput();
    return child.getExitCode() == 0 ? output : juce::String();
}

bool ScopedWindowManager::isInstalled()
{
    return runCommand ({ "which", "openbox" }).isNotEmpty();
}

ScopedWindowManager::ScopedWindowManager()
{
    // The 0 asks for no output streams, so there is no pipe that somebody would have to drain
    // while openbox lives.
    if (! process.start (juce::StringArray { "openbox", "--sm-disable" }, 0))
        return;

    // A window manager names its check window on the root once it manages the screen.
    running = waitFor ([] { return runCommand ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id"); },
                       10000);
}

ScopedWindowManager::~ScopedWindowManager()
{
    // Asks the process rather than the running flag: an openbox that started but did not announce
    // itself in time must be ended too.
    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }
}

} // namespace korvalin::test
