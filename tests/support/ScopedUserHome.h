#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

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
    struct SavedVariable
    {
        std::string name;
        std::optional<std::string> value;
    };

    juce::File home;
    SavedVariable saved[3];

    JUCE_DECLARE_NON_COPYABLE (ScopedUserHome)
};

} // namespace korvalin::test
