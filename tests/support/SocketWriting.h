#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

namespace korvalin::test
{

/** Writes all of `size` bytes to a connected socket. The framework's non-blocking reads leave the
    socket non-blocking, so a full send buffer (a client that reads slowly) is waited out in short
    slices rather than taken for a failure. Returns the bytes written: fewer than `size` only when the
    socket failed, the server stopped running or `timeoutMs` passed without any progress. */
size_t writeAllToSocket (juce::StreamingSocket& socket, const void* data, size_t size,
                         const std::atomic<bool>& running, int timeoutMs);

} // namespace korvalin::test
