#include "NamedPipe.h"
#include "WaitFor.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvalin::test
{

NamedPipe::NamedPipe (const juce::File& location)
    : file (location),
      valid (::mkfifo (location.getFullPathName().toRawUTF8(), 0600) == 0)
{
}

void NamedPipe::release() const
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd >= 0)
        ::close (fd);
}

bool NamedPipe::returnsWithin (const std::function<void()>& call, int timeoutMs) const
{
    std::atomic<bool> returned { false };
    std::thread caller ([&call, &returned] { call(); returned = true; });

    const bool inTime = waitFor ([&returned] { return returned.load(); }, timeoutMs);

    // A reader may open the pipe again after each release; it ends once it finds the writer gone.
    waitFor ([this, &returned] { release(); return returned.load(); }, 60000);
    caller.join();
    return inTime;
}

} // namespace korvalin::test
