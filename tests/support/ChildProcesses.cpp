/*
 * Walks the numeric directories of /proc and keeps the processes whose stat line shows this
 * process as parent, the wanted name and a state other than zombie. The result is a snapshot:
 * processes may start or exit during the walk. An unreadable /proc gives an empty list, just as
 * having no such children does.
 */
#include "ChildProcesses.h"

#include <fstream>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

namespace korvalin::test
{

std::vector<pid_t> childProcessesNamed (const std::string& name)
{
    std::vector<pid_t> children;
    DIR* processes = ::opendir ("/proc");

    if (processes == nullptr)
        return children;

    while (const auto* entry = ::readdir (processes))
    {
        const std::string id (entry->d_name);

        if (id.find_first_not_of ("0123456789") != std::string::npos)
            continue;

        // "pid (name) state ppid ...": the name may hold blanks and parentheses, so it ends at the last ')'.
        std::ifstream statFile ("/proc/" + id + "/stat");
        std::string stat;
        std::getline (statFile, stat);
        const auto open = stat.find ('(');
        const auto close = stat.rfind (')');

        // A process that exited since readdir leaves the line empty and is skipped here.
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;

        std::istringstream rest (stat.substr (close + 1));
        std::string state;
        pid_t parent = 0;

        // For "42 (my (x)) S 7", open is 3 and close is 10, so the name is the 6 characters "my
        // (x)".
        if (rest >> state >> parent && state != "Z" && parent == ::getpid() && stat.substr (open + 1, close - open - 1) == name)
            children.push_back (static_cast<pid_t> (std::stol (id)));
    }

    ::closedir (processes);
    return children;
}

} // namespace korvalin::test
