#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace korvalin::test
{

/** The process ids of this process's living children whose program is `name` (as /proc shows it, at most
    15 characters), found through /proc. */
std::vector<pid_t> childProcessesNamed (const std::string& name);

} // namespace korvalin::test
