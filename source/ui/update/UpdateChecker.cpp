#include "ui/update/UpdateChecker.h"

#include "platform/net/WebFetch.h"
#include "platform/system/ThreadSignals.h"
#include "records/text/Utf8Text.h"
#include "ui/update/BrowserAddress.h"
#include "ui/update/UpdateReply.h"
#include "ui/update/VersionOrder.h"

#include <chrono>
#include <system_error>

namespace korvalin
{

/** One check: its request, which a cancel ends, and the thread it runs on. */
struct UpdateChecker::Check
{
    WebFetch fetch { { UpdateChecker::connectionTimeoutMs, UpdateChecker::maxRedirects,
                       static_cast<size_t> (UpdateChecker::maxReplyBytes) } };
    std::thread thread;
    bool ended = false;   // guarded by checksLock
};

UpdateChecker::UpdateChecker (const juce::String& serviceBaseUrl, juce::String downloadPageUrl, juce::String version)
    : versionAddress (serviceBaseUrl + "/version"),
      thisVersion (std::move (version)),
      downloadPage (std::move (downloadPageUrl)),
      browserLauncher ([] (const juce::URL& page) { return page.launchInDefaultBrowser(); })
{
}

UpdateChecker::~UpdateChecker()
{
    {
        const std::lock_guard<std::mutex> guard (checksLock);
        cancelling = true;

        for (auto& check : checks)
            check.fetch.cancel();
    }

    // Every check ends at once when cancelled, so no thread of the checker outlives it.
    for (auto& check : checks)
        check.thread.join();
}

void UpdateChecker::checkForUpdateAsync()
{
    joinEndedChecks();

    const std::lock_guard<std::mutex> guard (checksLock);
    auto& check = checks.emplace_back();

    if (cancelling)
        check.fetch.cancel();

    try
    {
        check.thread = std::thread ([this, &check]
        {
            keepProcessSignalsFromThisThread();
            runCheck (check.fetch);

            const std::lock_guard<std::mutex> ending (checksLock);
            check.ended = true;
            checkEnded();
        });

        ++runningChecks;
    }
    catch (const std::system_error&)
    {
        // No thread to be had: this check does not happen, silently like any other failure.
        checks.pop_back();
    }
}

void UpdateChecker::runCheck (WebFetch& fetch)
{
    const auto body = fetch.fetch (versionAddress.toStdString());

    if (! body.has_value())
        return;

    const auto reply = parseUpdateReply (textFromUtf8Bytes (body->data(), body->size()));

    if (! reply.has_value())
        return;

    const auto newer = isLaterVersion (reply->version, thisVersion) ? reply->version : juce::String();

    const std::lock_guard<std::mutex> guard (resultLock);
    updateUrl = reply->url;
    latestVersion = newer;
}

void UpdateChecker::checkEnded()
{
    --runningChecks;

    // A cancel holds until every check it caught has ended.
    if (runningChecks == 0)
        cancelling = false;

    checksChanged.notify_all();
}

void UpdateChecker::joinEndedChecks()
{
    const std::lock_guard<std::mutex> guard (checksLock);

    // An ended check's thread has left the lock for good, so joining it here waits for nothing.
    for (auto check = checks.begin(); check != checks.end();)
    {
        if (check->ended)
        {
            check->thread.join();
            check = checks.erase (check);
        }
        else
        {
            ++check;
        }
    }
}

juce::String UpdateChecker::getLatestVersion() const
{
    const std::lock_guard<std::mutex> guard (resultLock);
    return latestVersion;
}

juce::String UpdateChecker::getUpdateUrl() const
{
    const std::lock_guard<std::mutex> guard (resultLock);
    return updateUrl;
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
    std::unique_lock<std::mutex> lock (checksLock);
    cancelling = runningChecks > 0;

    for (auto& check : checks)
        if (! check.ended)
            check.fetch.cancel();

    return checksChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return runningChecks == 0; });
}

int UpdateChecker::getRunningCheckCount() const
{
    const std::lock_guard<std::mutex> guard (checksLock);
    return runningChecks;
}

} // namespace korvalin
