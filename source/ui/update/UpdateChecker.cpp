#include "ui/update/UpdateChecker.h"

#include "platform/net/WebRequests.h"
#include "platform/system/ThreadSignals.h"
#include "records/text/Utf8Text.h"
#include "ui/update/BrowserAddress.h"
#include "ui/update/UpdateReply.h"
#include "ui/update/VersionOrder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <system_error>

namespace korvalin
{

/** What a check's thread needs: held by the checker and by every running check, so a check that outlives
    the checker (its service did not let go in time) still writes into live memory. */
struct UpdateChecker::Shared
{
    Shared (juce::String address, juce::String version)
        : versionAddress (std::move (address)), thisVersion (std::move (version)) {}

    /** Lists the stream so a cancel can reach it while it connects; false when cancelled already. */
    bool beginConnecting (juce::WebInputStream& stream)
    {
        const std::lock_guard<std::mutex> guard (checksLock);

        if (cancelling)
            return false;

        connecting.push_back (&stream);
        return true;
    }

    /** Takes the stream off the list, after which nothing cancels it; false when it was cancelled. */
    bool endConnecting (juce::WebInputStream& stream)
    {
        const std::lock_guard<std::mutex> guard (checksLock);
        connecting.erase (std::remove (connecting.begin(), connecting.end(), &stream), connecting.end());
        return ! cancelling;
    }

    void checkEnded()
    {
        const std::lock_guard<std::mutex> guard (checksLock);
        --runningChecks;

        // A cancel holds until every check it caught has ended.
        if (runningChecks == 0)
            cancelling = false;

        checksChanged.notify_all();
    }

    const juce::String versionAddress;
    const juce::String thisVersion;

    mutable std::mutex resultLock;
    juce::String latestVersion, updateUrl;

    mutable std::mutex checksLock;
    std::condition_variable checksChanged;
    int runningChecks = 0;
    bool cancelling = false;
    std::vector<juce::WebInputStream*> connecting;
};

struct UpdateChecker::Check
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

/** The whole body of the service's answer, whatever its status; nothing when no answer could be read. */
std::optional<juce::String> UpdateChecker::fetchReplyBody (Shared& shared)
{
    if (! areWebRequestsAvailable())
        return std::nullopt;

    juce::WebInputStream stream (juce::URL (shared.versionAddress), false);
    stream.withConnectionTimeout (UpdateChecker::connectionTimeoutMs)
          .withNumRedirectsToFollow (UpdateChecker::maxRedirects);

    if (! shared.beginConnecting (stream))
        return std::nullopt;

    const bool connected = stream.connect (nullptr);

    // The stream reads its error state without its own lock: only once it is off the cancel list.
    if (! shared.endConnecting (stream) || ! connected || stream.isError())
        return std::nullopt;

    juce::MemoryBlock body;
    char buffer[4096];

    for (;;)
    {
        const int count = stream.read (buffer, static_cast<int> (sizeof (buffer)));

        if (count <= 0)
            break;

        if (body.getSize() + static_cast<size_t> (count) > static_cast<size_t> (UpdateChecker::maxReplyBytes))
            return std::nullopt;

        body.append (buffer, static_cast<size_t> (count));
    }

    if (stream.isError())
        return std::nullopt;

    return textFromUtf8Bytes (body.getData(), body.getSize());
}

void UpdateChecker::runCheck (Shared& shared)
{
    const auto body = fetchReplyBody (shared);

    if (! body.has_value())
        return;

    const auto reply = parseUpdateReply (*body);

    if (! reply.has_value())
        return;

    const auto newer = isLaterVersion (reply->version, shared.thisVersion) ? reply->version : juce::String();

    const std::lock_guard<std::mutex> guard (shared.resultLock);
    shared.updateUrl = reply->url;
    shared.latestVersion = newer;
}

UpdateChecker::UpdateChecker (const juce::String& serviceBaseUrl, juce::String downloadPageUrl, juce::String thisVersion)
    : shared (std::make_shared<Shared> (serviceBaseUrl + "/version", std::move (thisVersion))),
      downloadPage (std::move (downloadPageUrl)),
      browserLauncher ([] (const juce::URL& page) { return page.launchInDefaultBrowser(); })
{
}

UpdateChecker::~UpdateChecker()
{
    const bool allEnded = cancelRunningChecks (shutdownWaitMs);

    const std::lock_guard<std::mutex> guard (checksLock);

    // A check that did not end in time keeps its own share of the state and finishes on its own.
    for (auto& check : checks)
    {
        if (allEnded || check.ended->load())
            check.thread.join();
        else
            check.thread.detach();
    }
}

void UpdateChecker::checkForUpdateAsync()
{
    joinEndedChecks();

    {
        const std::lock_guard<std::mutex> guard (shared->checksLock);
        ++shared->runningChecks;
    }

    auto ended = std::make_shared<std::atomic<bool>> (false);

    try
    {
        std::thread thread ([state = shared, ended]
        {
            keepProcessSignalsFromThisThread();
            runCheck (*state);
            ended->store (true);
            state->checkEnded();
        });

        const std::lock_guard<std::mutex> guard (checksLock);
        checks.push_back ({ std::move (thread), std::move (ended) });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: this check does not happen, silently like any other failure.
        shared->checkEnded();
    }
}

void UpdateChecker::joinEndedChecks()
{
    const std::lock_guard<std::mutex> guard (checksLock);

    for (auto& check : checks)
        if (check.ended->load())
            check.thread.join();

    checks.erase (std::remove_if (checks.begin(), checks.end(), [] (const Check& check) { return ! check.thread.joinable(); }),
                  checks.end());
}

juce::String UpdateChecker::getLatestVersion() const
{
    const std::lock_guard<std::mutex> guard (shared->resultLock);
    return shared->latestVersion;
}

juce::String UpdateChecker::getUpdateUrl() const
{
    const std::lock_guard<std::mutex> guard (shared->resultLock);
    return shared->updateUrl;
}

juce::String UpdateChecker::getPageToOpen() const
{
    const auto url = getUpdateUrl();

    // The service's answer is outside input: only a plain web address of its own is opened.
    return isBrowsableWebAddress (url) ? url : downloadPage;
}

void UpdateChecker::openUpdatePage() const
{
    const juce::URL page (getPageToOpen());

    if (browserLauncher != nullptr)
        browserLauncher (page);
}

void UpdateChecker::setBrowserLauncher (BrowserLauncher launcher)
{
    browserLauncher = std::move (launcher);
}

bool UpdateChecker::cancelRunningChecks (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (shared->checksLock);
    shared->cancelling = shared->runningChecks > 0;

    for (auto* stream : shared->connecting)
        stream->cancel();

    return shared->checksChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                                           [this] { return shared->runningChecks == 0; });
}

int UpdateChecker::getRunningCheckCount() const
{
    const std::lock_guard<std::mutex> guard (shared->checksLock);
    return shared->runningChecks;
}

} // namespace korvalin
