/*
 * Turns the build's macros into constants and picks the service's base address, which an
 * environment variable can replace.
 */
#include "ui/update/UpdateService.h"

#include <cstdlib>

// Only this file sees the configured addresses, so changing them rebuilds nothing else.
#if ! defined (KORVALIN_UPDATE_SERVICE_BASE_URL) || ! defined (KORVALIN_DOWNLOAD_PAGE_URL) || ! defined (KORVALIN_VERSION)
 #error "the build passes the update service's addresses and the program's version to this file"
#endif

namespace korvalin
{

const char* const UpdateService::baseUrl = KORVALIN_UPDATE_SERVICE_BASE_URL;
const char* const UpdateService::downloadPageUrl = KORVALIN_DOWNLOAD_PAGE_URL;
const char* const UpdateService::programVersion = KORVALIN_VERSION;

juce::String UpdateService::getEffectiveBaseUrl()
{
    // Looked up on each call, with nothing cached. The null test must come first, since getenv
    // gives null for an unset variable.
    if (const char* replacement = std::getenv (baseUrlVariable); replacement != nullptr && *replacement != 0)
        return juce::String::fromUTF8 (replacement);

    return juce::String::fromUTF8 (baseUrl);
}

} // namespace korvalin
