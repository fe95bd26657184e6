/*
 * Learns the lowest free descriptor number by opening and closing /dev/null, then makes that
 * number the soft RLIMIT_NOFILE. The destructor restores both limits if that worked.
 */
#include "ScopedNoFreeDescriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvalin::test
{

ScopedNoFreeDescriptors::ScopedNoFreeDescriptors()
{
    rlimit previous {};

    if (::getrlimit (RLIMIT_NOFILE, &previous) != 0)
        return;

    previousSoft = previous.rlim_cur;
    previousHard = previous.rlim_max;

    // A new descriptor takes the lowest free number, which fails once that number reaches the limit.
    const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    if (lowestFree < 0)
        return;

    ::close (lowestFree);

    rlimit limited = previous;
    // With 0 to 6 open the probe gets 7 and the limit becomes 7, so the next open, which needs
    // number 7, fails. A gap works too: with 5 free and 9 open the limit is 5, and 9 stays usable.
    limited.rlim_cur = static_cast<rlim_t> (lowestFree);
    active = ::setrlimit (RLIMIT_NOFILE, &limited) == 0;
}

ScopedNoFreeDescriptors::~ScopedNoFreeDescriptors()
{
    if (! active)
        return;

    rlimit previous {};
    previous.rlim_cur = static_cast<rlim_t> (previousSoft);
    previous.rlim_max = static_cast<rlim_t> (previousHard);
    ::setrlimit (RLIMIT_NOFILE, &previous);
}

} // namespace korvalin::test
