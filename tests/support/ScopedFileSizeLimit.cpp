/*
 * Lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ, then undoes both in the destructor, which does
 * nothing unless the limit was really changed.
 */
#include "ScopedFileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

namespace korvalin::test
{

ScopedFileSizeLimit::ScopedFileSizeLimit (uint64_t maximumBytes)
{
    rlimit previous {};

    if (::getrlimit (RLIMIT_FSIZE, &previous) != 0)
        return;

    previousSoft = previous.rlim_cur;
    previousHard = previous.rlim_max;
    // Ignored before the limit drops, as the signal's default action would end the process at the
    // first oversized write.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);

    rlimit limited = previous;
    // The hard limit stays as it was, so the destructor can raise the soft one again without
    // privileges.
    limited.rlim_cur = maximumBytes;
    active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;

    if (! active)
        std::signal (SIGXFSZ, previousHandler);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (! active)
        return;

    rlimit previous {};
    previous.rlim_cur = previousSoft;
    previous.rlim_max = previousHard;
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
}

} // namespace korvalin::test
