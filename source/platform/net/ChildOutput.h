#pragma once

#include "platform/net/CancelSignal.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace korvalin
{

/** How collecting a child process's output ended. */
enum class ChildOutput
{
    complete,   // the child closed its end: everything it wrote is in the output
    timedOut,   // the deadline passed first
    cancelled,  // the stop signal was cancelled first
    failed      // the descriptor could not be waited on or read
};

/** Collects what a child writes into a pipe until it closes its end, keeping at most maxBytes. Only the
    wait blocks, and it ends at the deadline or at the stop: the caller ends a child that is still running
    whenever the result is not complete. The descriptor is the pipe's read end, preferably non-blocking. */
ChildOutput collectChildOutput (int descriptor, std::chrono::steady_clock::time_point deadline, const CancelSignal* stop,
                                size_t maxBytes, std::string& output);

} // namespace korvalin
