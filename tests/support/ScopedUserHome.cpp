#include "ScopedUserHome.h"

#include <cstdlib>

namespace korvalin::test
{

ScopedUserHome::ScopedUserHome()
    : home (juce::File::createTempFile ("korvalin-home"))
{
    home.createDirectory();

    const char* names[] { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
    const juce::File folders[] { home, getConfigFolder(), getDataFolder() };

    for (int i = 0; i < 3; ++i)
    {
        saved[i].name = names[i];

        if (const char* value = std::getenv (names[i]))
            saved[i].value = value;

        ::setenv (names[i], folders[i].getFullPathName().toRawUTF8(), 1);
    }
}

ScopedUserHome::~ScopedUserHome()
{
    for (const auto& variable : saved)
    {
        if (variable.value.has_value())
            ::setenv (variable.name.c_str(), variable.value->c_str(), 1);
        else
            ::unsetenv (variable.name.c_str());
    }

    home.deleteRecursively();
}

} // namespace korvalin::test
