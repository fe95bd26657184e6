#include "WindowManagerCheck.h"

namespace korvalin::test
{

juce::String runCommand (const juce::StringArray& arguments)
{
    juce::ChildProcess child;

    if (! child.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = child.readAllProcessOutput();
    return child.getExitCode() == 0 ? output : juce::String();
}

bool isWindowManagerRunning()
{
    // A window manager names its check window on the root once it manages the screen.
    return runCommand ({ "xprop", "-root", "_NET_SUPPORTING_WM_CHECK" }).contains ("window id");
}

} // namespace korvalin::test
