#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>
#include <initializer_list>
#include <memory>

namespace korvalin
{

namespace
{
    template <typename Function>
    bool find (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }

    std::unique_ptr<CurlLibrary> load()
    {
        // The library names the framework tries, in its order. The one found is never unloaded: a lookup
        // thread that libcurl leaves to end on its own (see WebFetch) must never outlive libcurl's code,
        // and unloading it would leave stale thread-local blocks behind for whatever still walks them.
        for (const auto* name : { "libcurl.so", "libcurl.so.4", "libcurl.so.3", "libcurl-gnutls.so.4", "libcurl-gnutls.so.3" })
        {
            void* library = dlopen (name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);

            if (library == nullptr)
                continue;

            auto curl = std::make_unique<CurlLibrary>();
            CURLcode (*globalInit) (long) = nullptr;

            if (find (library, "curl_global_init", globalInit)
                && find (library, "curl_easy_init", curl->easyInit)
                && find (library, "curl_easy_setopt", curl->easySetopt)
                && find (library, "curl_easy_cleanup", curl->easyCleanup)
                && find (library, "curl_multi_init", curl->multiInit)
                && find (library, "curl_multi_add_handle", curl->multiAddHandle)
                && find (library, "curl_multi_remove_handle", curl->multiRemoveHandle)
                && find (library, "curl_multi_perform", curl->multiPerform)
                && find (library, "curl_multi_poll", curl->multiPoll)
                && find (library, "curl_multi_wakeup", curl->multiWakeup)
                && find (library, "curl_multi_info_read", curl->multiInfoRead)
                && find (library, "curl_multi_cleanup", curl->multiCleanup)
                && find (library, "curl_version_info", curl->versionInfo)
                // Once, here: older libcurl's global set-up must not run on two threads at once.
                && globalInit (CURL_GLOBAL_DEFAULT) == CURLE_OK)
                return curl;
        }

        return nullptr;
    }
}

const CurlLibrary* getCurlLibrary()
{
    static const auto library = load();
    return library.get();
}

} // namespace korvalin
