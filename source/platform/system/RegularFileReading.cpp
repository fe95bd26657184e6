/*
 * Recognises and reads regular files with POSIX calls. The reader opens first, checks type and
 * size on the descriptor, and fills a private buffer that reaches the caller only when complete.
 */
#include "platform/system/RegularFileReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalin
{

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file == juce::File())
        return false;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && static_cast<uint64_t> (info.st_size) <= maxBytes;

    // Room for the size the file has now, plus the one byte that tells a file that has grown too long since.
    juce::MemoryBlock content (ok ? static_cast<size_t> (info.st_size) + 1 : 0);
    size_t total = 0;

    while (ok && total <= maxBytes)
    {
        // Reached only when the file has grown since fstat: with 10 bytes then and a maxBytes of
        // 100, the buffer goes from 11 to 22, 44, 88 and finally 101.
        if (total == content.getSize())
            content.setSize (std::min (content.getSize() * 2, maxBytes + 1));

        const auto got = ::read (fd, static_cast<char*> (content.getData()) + total, content.getSize() - total);

        if (got == 0)
            break;

        if (got < 0)
        {
            // A read interrupted by a signal is tried again; any other error ends the loop through
            // ok.
            ok = errno == EINTR;
            continue;
        }

        total += static_cast<size_t> (got);
    }

    ::close (fd);

    if (! ok || total > maxBytes)
        return false;

    // Drops the unused room, at least the one extra byte.
    content.setSize (total);
    bytes = std::move (content);
    return true;
}

} // namespace korvalin
