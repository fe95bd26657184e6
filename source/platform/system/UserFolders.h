#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The current user's application-data folder: $XDG_CONFIG_HOME when it is an absolute path, otherwise
    the framework's per-user application-data location (normally ~/.config). Never created here. */
juce::File getUserApplicationDataFolder();

/** The current user's private data folder: $XDG_DATA_HOME when it is an absolute path, otherwise
    ~/.local/share. Never created here. */
juce::File getUserDataFolder();

} // namespace korvalin
