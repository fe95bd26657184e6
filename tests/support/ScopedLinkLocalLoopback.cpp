/*
 * Runs ip once to add the address to lo and once to delete it, with the same arguments for both,
 * so the delete names exactly what the add created. An empty problem stands for an address in
 * place.
 */
#include "ScopedLinkLocalLoopback.h"

#include "CommandRunner.h"
#include "IsolatedNetwork.h"

namespace korvalin::test
{

namespace
{
    // No duplicate address detection: the address is usable at once, and only this namespace has it.
    const juce::StringArray addressArguments { "fe80::1/64", "dev", "lo", "nodad" };

    juce::StringArray ipAddressCommand (const char* action)
    {
        juce::StringArray arguments { "ip", "-6", "address", action };
        arguments.addArray (addressArguments);
        return arguments;
    }
}

ScopedLinkLocalLoopback::ScopedLinkLocalLoopback()
{
    problem = whyNetworkIsNotIsolated();

    // Returns before ip is run, so outside an isolated namespace the machine's own lo is not
    // changed.
    if (! problem.empty())
        return;

    const auto result = runCommandToEnd (ipAddressCommand ("add"), 10000, true);

    if (! result.succeeded())
        problem = "ip could not add fe80::1 to lo: " + result.output.toStdString();
}

ScopedLinkLocalLoopback::~ScopedLinkLocalLoopback()
{
    // After a refused or failed add there is nothing of this object's to delete.
    if (problem.empty())
        runCommandToEnd (ipAddressCommand ("delete"), 10000);
}

} // namespace korvalin::test
