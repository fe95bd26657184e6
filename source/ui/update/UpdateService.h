#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The addresses of the maker's update service and download page, set at configure time (the CMake cache
    variables KORVALIN_UPDATE_SERVICE_BASE_URL and KORVALIN_DOWNLOAD_PAGE_URL), like the support page beside
    them in SupportPage.h. */
namespace UpdateService
{
    /** Base address of the update service, without a trailing slash; the check asks base + "/version". */
    extern const char* const baseUrl;

    /** The download page, opened when the service named no usable page of its own. */
    extern const char* const downloadPageUrl;

    /** This program's own version text, which a reported version must exceed to count as newer. */
    extern const char* const programVersion;

    /** Names a base address that replaces baseUrl for this process (tests point it at a local service). */
    inline constexpr const char* baseUrlVariable = "KORVALIN_UPDATE_SERVICE_URL";

    /** baseUrl, or the value of baseUrlVariable when that is set and not empty. */
    juce::String getEffectiveBaseUrl();
}

} // namespace korvalin
