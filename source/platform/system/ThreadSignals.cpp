#include "platform/system/ThreadSignals.h"

#include <csignal>
#include <initializer_list>

#include <pthread.h>

namespace korvalin
{

void keepProcessSignalsFromThisThread() noexcept
{
    sigset_t blocked;
    sigfillset (&blocked);

    // Blocking these while the thread itself raises them would end the process without its handlers.
    for (const int fault : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT })
        sigdelset (&blocked, fault);

    pthread_sigmask (SIG_BLOCK, &blocked, nullptr);
}

} // namespace korvalin
