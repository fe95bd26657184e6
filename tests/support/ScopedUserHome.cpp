/*
 * Picks an unused temporary path, points the three variables at it and its subfolders, creates the
 * folder and deletes it with its contents at the end.
 */
#include "ScopedUserHome.h"

namespace korvalin::test
{

ScopedUserHome::ScopedUserHome()
    : home (juce::File::createTempFile ("korvalin-home")),
      homeVariable ("HOME", home.getFullPathName().toRawUTF8()),
      configVariable ("XDG_CONFIG_HOME", getConfigFolder().getFullPathName().toRawUTF8()),
      dataVariable ("XDG_DATA_HOME", getDataFolder().getFullPathName().toRawUTF8())
{
    home.createDirectory();
}

ScopedUserHome::~ScopedUserHome()
{
    // Runs before the members are destroyed, so the variables get their old values back only after
    // the folder is gone.
    home.deleteRecursively();
}

} // namespace korvalin::test
