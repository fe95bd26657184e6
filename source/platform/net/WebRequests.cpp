#include "platform/net/WebRequests.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

bool areWebRequestsAvailable()
{
    // The library names the framework tries, in its order; the one found stays loaded for the process.
    static const bool available = []
    {
        static juce::DynamicLibrary libcurl;

        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3", "libcurl-gnutls.so.4", "libcurl-gnutls.so.3" })
            if (libcurl.open (name))
                return libcurl.getFunction ("curl_multi_init") != nullptr;

        return false;
    }();

    return available;
}

} // namespace korvalin
