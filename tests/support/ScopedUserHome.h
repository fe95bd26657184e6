#pragma once

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

namespace korvalin::test
{

/** Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the object's lifetime,
    so that product folders, presets, the bridge file and the per-user key never touch the real ones.
    Nested objects act as another user; each restores the previous values when it ends. */
class ScopedUserHome
{
public:
    ScopedUserHome();
    ~ScopedUserHome();

    juce::File getHome() const { return home; }
    juce::File getConfigFolder() const { return home.getChildFile (".config"); }
    juce::File getDataFolder() const { return home.getChildFile (".local/share"); }
    juce::File getProductFolder() const { return getConfigFolder().getChildFile ("Korvalin Sync"); }

private:
    juce::File home;
    ScopedEnvironmentVariable homeVariable, configVariable, dataVariable;

    JUCE_DECLARE_NON_COPYABLE (ScopedUserHome)
};

} // namespace korvalin::test
