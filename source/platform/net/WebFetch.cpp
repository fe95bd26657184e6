#include "platform/net/WebFetch.h"

#include "platform/net/CurlLibrary.h"

namespace korvalin
{

namespace
{
    // The longest a wait for the network lasts before the fetch looks at libcurl's timers again.
    constexpr int pollSliceMs = 1000;

    // Below this many bytes a second for the whole connection time-out, the transfer is given up.
    constexpr long lowestBytesPerSecond = 100;

    constexpr const char* webSchemes = "http,https";

    struct Body
    {
        std::string bytes;
        size_t limit = 0;
        bool tooLong = false;
    };

    size_t collect (char* data, size_t size, size_t count, void* context)
    {
        auto& body = *static_cast<Body*> (context);
        const auto length = size * count;

        if (length > body.limit - body.bytes.size())
        {
            body.tooLong = true;
            return 0;   // libcurl ends the transfer
        }

        body.bytes.append (data, length);
        return length;
    }

    bool configure (const CurlLibrary& curl, CURL* easy, const std::string& url, const WebFetch::Options& options,
                    const std::string& userAgent, Body& body)
    {
        const bool usable = curl.easySetopt (easy, CURLOPT_URL, url.c_str()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_PROTOCOLS_STR, webSchemes) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, webSchemes) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_MAXREDIRS, static_cast<long> (options.maxRedirects)) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_WRITEFUNCTION, collect) == CURLE_OK
            && curl.easySetopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;

        if (! usable)
            return false;

        if (options.connectTimeoutMs > 0)
        {
            const long seconds = (options.connectTimeoutMs + 999) / 1000;

            if (curl.easySetopt (easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (options.connectTimeoutMs)) != CURLE_OK
                || curl.easySetopt (easy, CURLOPT_LOW_SPEED_LIMIT, lowestBytesPerSecond) != CURLE_OK
                || curl.easySetopt (easy, CURLOPT_LOW_SPEED_TIME, seconds) != CURLE_OK)
                return false;
        }

        // Ending a transfer that still looks up its host then leaves libcurl's lookup thread to finish on
        // its own instead of waiting for the system's resolver, which may take half a minute. That thread
        // runs only libcurl's code, which is never unloaded (see getCurlLibrary). An older libcurl without
        // the option waits.
        curl.easySetopt (easy, CURLOPT_QUICK_EXIT, 1L);
        return true;
    }
}

WebFetch::WebFetch (const Options& fetchOptions)
    : options (fetchOptions)
{
}

WebFetch::~WebFetch() = default;

std::optional<std::string> WebFetch::fetch (const std::string& url)
{
    const auto* curl = getCurlLibrary();

    if (curl == nullptr || cancelled)
        return std::nullopt;

    // The agent the framework's web streams sent before, so the service sees the same request.
    const std::string userAgent = std::string ("curl/") + curl->versionInfo (CURLVERSION_NOW)->version;
    Body body;
    body.limit = options.maxBodyBytes;

    CURLM* multi = curl->multiInit();
    CURL* easy = curl->easyInit();
    bool added = false;
    bool finished = false;
    CURLcode result = CURLE_FAILED_INIT;

    if (multi != nullptr && easy != nullptr && configure (*curl, easy, url, options, userAgent, body))
    {
        added = curl->multiAddHandle (multi, easy) == CURLM_OK;

        const std::lock_guard<std::mutex> guard (lock);
        running = added ? multi : nullptr;
    }

    while (added && ! finished && ! cancelled)
    {
        int stillRunning = 0;

        if (curl->multiPerform (multi, &stillRunning) != CURLM_OK)
            break;

        int queued = 0;

        while (auto* message = curl->multiInfoRead (multi, &queued))
        {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            {
                result = message->data.result;
                finished = true;
            }
        }

        if (finished || stillRunning == 0 || cancelled)
            break;

        // Ends early when a socket is ready, a libcurl timer falls due or cancel() wakes it.
        if (curl->multiPoll (multi, nullptr, 0, pollSliceMs, nullptr) != CURLM_OK)
            break;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        running = nullptr;
    }

    if (added)
        curl->multiRemoveHandle (multi, easy);

    if (easy != nullptr)
        curl->easyCleanup (easy);

    if (multi != nullptr)
        curl->multiCleanup (multi);

    if (! finished || result != CURLE_OK || body.tooLong || cancelled)
        return std::nullopt;

    return std::move (body.bytes);
}

void WebFetch::cancel()
{
    cancelled = true;

    const std::lock_guard<std::mutex> guard (lock);

    if (running != nullptr)
        getCurlLibrary()->multiWakeup (static_cast<CURLM*> (running));
}

} // namespace korvalin
