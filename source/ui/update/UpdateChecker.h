#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace korvalin
{

class WebFetch;

/** Asks the maker's update service, once per call and in the background, whether a newer version exists,
    and keeps the answer for the user interface: the newer version's text (empty when there is none) and
    the page the service named for it. Each check runs on a short-lived thread of its own; the two texts
    are written and read under the checker's lock, which is never held during the request. Every failure
    ends a check silently and keeps the previous answer. Destroying the checker ends its checks at once,
    whatever they wait for, and their threads with them. */
class UpdateChecker
{
public:
    /** Opens an address in the user's web browser; true when that could be started. */
    using BrowserLauncher = std::function<bool (const juce::URL&)>;

    /** serviceBaseUrl: the service's base address, without a trailing slash. downloadPageUrl: opened when
        the service gave no usable page. thisVersion: the version a reported one must exceed. */
    UpdateChecker (const juce::String& serviceBaseUrl, juce::String downloadPageUrl, juce::String thisVersion);
    ~UpdateChecker();

    /** Starts one check on a new thread and returns at once; calls are not merged. Not from the audio thread. */
    void checkForUpdateAsync();

    /** A copy of the newer version's text; non-empty means a newer version is available. */
    juce::String getLatestVersion() const;

    /** A copy of the page address of the last reply that carried a version, as the service gave it. */
    juce::String getUpdateUrl() const;

    /** The page openUpdatePage opens: the service's address when it is a plain web address, else the
        download page. */
    juce::String getPageToOpen() const;

    /** Opens getPageToOpen in the web browser and returns at once. Message thread. */
    void openUpdatePage() const;

    /** Replaces the browser start (the framework's URL launch by default). Message thread. */
    void setBrowserLauncher (BrowserLauncher launcher);

    /** Ends the checks under way, whatever they wait for, and waits up to timeoutMs for their threads to
        end; true when none runs any more. Until then, checks started meanwhile end at once. */
    bool cancelRunningChecks (int timeoutMs);

    /** Checks started and not yet ended. */
    int getRunningCheckCount() const;

    static constexpr int connectionTimeoutMs = 6000;
    static constexpr int maxRedirects = 5;
    /** Longer replies are not read to their end and count as unreadable; the reply is a short JSON object. */
    static constexpr int maxReplyBytes = 64 * 1024;

private:
    struct Check;

    void runCheck (WebFetch& fetch);
    void checkEnded();
    void joinEndedChecks();

    const juce::String versionAddress;
    const juce::String thisVersion;
    const juce::String downloadPage;
    BrowserLauncher browserLauncher;

    mutable std::mutex resultLock;
    juce::String latestVersion, updateUrl;

    mutable std::mutex checksLock;
    std::condition_variable checksChanged;
    std::list<Check> checks;
    int runningChecks = 0;
    bool cancelling = false;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};

} // namespace korvalin
