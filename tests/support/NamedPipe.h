#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace korvalin::test
{

/** A named pipe made in place of a file. A reader that opens it the ordinary way waits for a writer;
    `release` plays that writer once (opens the other end and closes it at once), so a test of a reader
    that would wait can still end. */
class NamedPipe
{
public:
    explicit NamedPipe (const juce::File& location);

    bool isValid() const noexcept { return valid; }

    /** Opens the pipe for writing without waiting and closes it again: a reader waiting in its open goes
        on and then reads the end of the data. Does nothing while no reader waits. */
    void release() const;

    /** Runs `call` on a thread of its own and waits up to `timeoutMs` for it to return: true when it did.
        Otherwise the pipe is released until the call returns, and false. */
    bool returnsWithin (const std::function<void()>& call, int timeoutMs) const;

private:
    juce::File file;
    bool valid = false;
};

} // namespace korvalin::test
