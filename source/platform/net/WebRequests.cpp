#include "platform/net/WebRequests.h"

#include <dlfcn.h>
#include <initializer_list>

namespace korvalin
{

bool areWebRequestsAvailable()
{
    // The library names the framework tries, in its order. The one found is never unloaded: the framework
    // closes its own handle at exit, and unloading libcurl then leaves stale thread-local blocks behind for
    // whatever still walks them (threads ending late, the leak checker).
    static const bool available = []
    {
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3", "libcurl-gnutls.so.4", "libcurl-gnutls.so.3" })
            if (void* handle = dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
                return dlsym (handle, "curl_multi_init") != nullptr;

        return false;
    }();

    return available;
}

} // namespace korvalin
