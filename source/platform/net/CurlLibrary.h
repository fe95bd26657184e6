#pragma once

#include <curl/curl.h>

namespace korvalin
{

/** The libcurl functions the web requests use, looked up by name so that the program and the plug-in
    load without libcurl (there is then no web request at all). */
struct CurlLibrary
{
    CURL* (*easyInit)();
    CURLcode (*easySetopt) (CURL*, CURLoption, ...);
    void (*easyCleanup) (CURL*);
    CURLM* (*multiInit)();
    CURLMcode (*multiAddHandle) (CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle) (CURLM*, CURL*);
    CURLMcode (*multiPerform) (CURLM*, int*);
    CURLMcode (*multiPoll) (CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMcode (*multiWakeup) (CURLM*);
    CURLMsg* (*multiInfoRead) (CURLM*, int*);
    CURLMcode (*multiCleanup) (CURLM*);
    curl_version_info_data* (*versionInfo) (CURLversion);
};

/** libcurl, opened and set up the first time this is asked, from any thread, and never unloaded; null
    when no libcurl with every function above could be loaded. */
const CurlLibrary* getCurlLibrary();

} // namespace korvalin
