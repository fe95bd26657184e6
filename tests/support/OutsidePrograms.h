#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

namespace korvalin::test
{

/** An outside program that a test runs, and the Debian package that carries it. */
struct OutsideProgram
{
    const char* name;
    const char* package;
};

/** Every outside program the test binaries run; scripts/setup.sh installs their packages and
    scripts/check-packages.sh reads this list to keep the two in step. */
std::vector<OutsideProgram> getOutsidePrograms();

/** Succeeds when `program` is one of the outside programs above and is on the search path, or is named by its
    path (one of this project's own programs) and exists; otherwise fails with one line naming the program and the
    package to install. */
::testing::AssertionResult isProgramInstalled (const juce::String& program);

/** The program that a command line runs: its first word, or the command `env` runs. */
juce::String getProgramOfCommand (const juce::StringArray& arguments);

} // namespace korvalin::test
