#pragma once

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** A window manager (openbox) managing the test's display for the object's lifetime: it frames, focuses
    and raises windows as a desktop does. Start it before opening the windows it should manage. */
class ScopedWindowManager
{
public:
    static bool isInstalled();

    ScopedWindowManager();
    ~ScopedWindowManager();

    /** True once the window manager has announced itself on the display. */
    bool isRunning() const noexcept { return running; }

private:
    juce::ChildProcess process;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedWindowManager)
};

/** Runs a short command to its end and returns what it printed, or an empty string when it failed. */
juce::String runCommand (const juce::StringArray& arguments);

} // namespace korvalin::test
