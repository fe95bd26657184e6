/*
 * Runs openssl s_server as a child process whose standard input is a pipe held here and whose
 * output goes to a log file. Reads of the output load that file afresh, so waiting for a text is
 * repeated polling of the log.
 */
#include "OpensslServer.h"

#include "OutsidePrograms.h"
#include "WaitFor.h"

namespace korvalin::test
{

OpensslServer::~OpensslServer()
{
    stop();
}

bool OpensslServer::start (const juce::String& arguments)
{
    stop();

    if (const auto installed = isProgramInstalled ("openssl"); ! installed)
    {
        ADD_FAILURE() << installed.message();
        return false;
    }

    // With exec the shell is replaced by openssl, so pclose waits for the server itself. A
    // non-null pipe does not yet mean that the server is listening.
    const auto command = "exec openssl s_server " + arguments + " > '" + log.getFile().getFullPathName() + "' 2>&1";
    input = ::popen (command.toRawUTF8(), "w");
    return input != nullptr;
}

void OpensslServer::stop()
{
    if (input != nullptr)
        ::pclose (input);  // end of input: the server ends, and pclose waits for it

    input = nullptr;
}

bool OpensslServer::send (const juce::String& line)
{
    // Without the flush the line would stay in the stdio buffer.
    return input != nullptr && std::fputs ((line + "\n").toRawUTF8(), input) >= 0 && std::fflush (input) == 0;
}

bool OpensslServer::waitForOutput (const std::string& text, int timeoutMs) const
{
    return waitFor ([&] { return getOutput().find (text) != std::string::npos; }, timeoutMs);
}

std::string OpensslServer::getOutput() const
{
    juce::MemoryBlock bytes;
    log.getFile().loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };  // the packet's zero bytes included
}

int OpensslServer::countInOutput (const std::string& text) const
{
    const auto output = getOutput();
    int count = 0;

    // Matches do not overlap: "aa" occurs twice in "aaaa".
    for (auto at = output.find (text); at != std::string::npos; at = output.find (text, at + text.size()))
        ++count;

    return count;
}

} // namespace korvalin::test
