#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

namespace korvalin::test
{

/** Debian's openssl s_server as a peer that shares no code with ours. It runs with its input on a pipe this
    object holds (it takes commands there, and ends when its input ends); its output goes to a file that the
    test reads. */
class OpensslServer
{
public:
    OpensslServer() = default;
    ~OpensslServer();

    /** Starts `openssl s_server` with the given arguments. */
    bool start (const juce::String& arguments);

    /** Ends the server: its input closes, and this waits until it has gone. */
    void stop();

    /** Sends one line to the server's input, where it reads its commands ("q" ends the session). */
    bool send (const juce::String& line);

    bool waitForOutput (const std::string& text, int timeoutMs) const;

    /** Everything the server has printed, the raw bytes of decrypted records included. */
    std::string getOutput() const;

    /** How often `text` occurs in the output. */
    int countInOutput (const std::string& text) const;

private:
    juce::TemporaryFile log { ".txt" };
    FILE* input = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OpensslServer)
};

} // namespace korvalin::test
