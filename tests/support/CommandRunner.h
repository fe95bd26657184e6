#pragma once

#include "OutsidePrograms.h"

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** What a command run to its end left behind. */
struct CommandResult
{
    bool finished = false;   // it ran and exited before the time limit
    int exitCode = -1;
    juce::String output;

    bool succeeded() const noexcept { return finished && exitCode == 0; }
};

/** Runs a command found on the search path (one of the outside programs that OutsidePrograms.h names; any
    other, or one that is not installed, fails the running test with a line that says so), with its input from /dev/null, and collects what it prints
    on its standard output (and its standard error too when asked) until it exits. A command still
    running after `timeoutMs` is killed. Every descriptor it opens is closed exactly once, and none
    leaks into other children, so threads of the test process that open descriptors of their own
    meanwhile are never disturbed. */
CommandResult runCommandToEnd (const juce::StringArray& arguments, int timeoutMs = 10000, bool includeErrorOutput = false);

/** Runs a short command to its end and returns what it printed, or an empty string when it failed. */
juce::String runCommand (const juce::StringArray& arguments);

} // namespace korvalin::test
