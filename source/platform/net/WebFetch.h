#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace korvalin
{

/** One GET of a web address through libcurl, run on the calling thread and ended from any other at once,
    in whatever phase it is: looking up the host, connecting, waiting for the reply or reading its body.
    Only http and https addresses are asked, also where a redirect leads. */
class WebFetch
{
public:
    struct Options
    {
        int connectTimeoutMs = 0;     // 0: libcurl's own
        int maxRedirects = 0;
        size_t maxBodyBytes = 0;      // a longer body is not read to its end and counts as no answer
    };

    explicit WebFetch (const Options& options);
    ~WebFetch();

    /** The whole body of the answer, whatever its status; nothing when no complete answer came (no libcurl,
        no connection, a failed or cut-off transfer, a redirect too many or to another scheme, a body longer
        than allowed) or when cancel() was called. Blocks; once per object. */
    std::optional<std::string> fetch (const std::string& url);

    /** Ends a fetch under way at once, or makes the next one end before it starts. Any thread. */
    void cancel();

private:
    const Options options;
    std::atomic<bool> cancelled { false };
    std::mutex lock;
    void* running = nullptr;   // the transfer's multi handle, which cancel() wakes; guarded by lock

    WebFetch (const WebFetch&) = delete;
    WebFetch& operator= (const WebFetch&) = delete;
};

} // namespace korvalin
