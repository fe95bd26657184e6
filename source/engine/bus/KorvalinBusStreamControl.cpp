#include "engine/bridge/BridgeRequests.h"
#include "engine/bridge/HttpsClient.h"
#include "engine/bus/KorvalinBus.h"
#include "platform/system/MultimediaTimer.h"
#include "platform/system/ThreadPriority.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    constexpr int tickMs = 20;
    constexpr int watchdogTicks = 150;

    bool sendStreamAction (const BridgeSettings& settings, const char* body, juce::String& error)
    {
        return httpsPut (settings.bridgeIp, entertainmentConfigurationPath (settings.entertainmentConfigId),
                         settings.username, body, error);
    }

    /** The finest timer period the platform offers, 1 ms where it can; 0 when none could be requested. */
    unsigned int beginTimerResolution() noexcept
    {
        unsigned int period = 1;
        platform::TimerCapabilities caps;

        if (platform::timeGetDevCaps (caps))
        {
            if (caps.periodMin > 1)
                period = caps.periodMin;
            else if (caps.periodMax >= 1)
                period = 1;
            else
                period = caps.periodMax;
        }

        if (period != 0 && ! platform::timeBeginPeriod (period))
            period = 0;

        return period;
    }
}

void KorvalinBus::run()
{
    // Started at the framework's high priority, which a Linux thread does not get: raised here, ticks keep
    // their pace on a machine busy with other work instead of coming late and being dropped.
    raiseCurrentThreadToHighestNormal();
    const auto period = beginTimerResolution();

    LightRecord merged[maxChannels] {};
    LightRecord instance[maxChannels] {};
    int disconnectedTicks = 0;
    auto nextDeadline = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        renderAndSend (merged, instance);

        if (streaming.load() && ! streamer.isConnected())
        {
            if (++disconnectedTicks >= watchdogTicks)
            {
                restartAfterLostSession();
                disconnectedTicks = 0;
            }
        }
        else
        {
            disconnectedTicks = 0;
        }

        nextDeadline += tickMs;
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (nextDeadline > now)
            wait (static_cast<int> (nextDeadline - now));
        else
            nextDeadline = now;   // late ticks are not made up
    }

    if (period != 0)
        platform::timeEndPeriod (period);
}

void KorvalinBus::sendStartRequest (const BridgeSettings& current, const juce::String& statusOnSuccess)
{
    juce::String error;
    const bool started = sendStreamAction (current, BridgeRequest::startStreamBody, error);

    const juce::ScopedLock lock (busLock);
    statusMessage = started ? statusOnSuccess : error;
}

void KorvalinBus::restartAfterLostSession()
{
    const auto current = getBridgeSettings();

    if (! current.isValid())
        return;

    sendStartRequest (current, juce::CharPointer_UTF8 ("reconnecting\xe2\x80\xa6"));
    streamer.start (current);
}

void KorvalinBus::startStream()
{
    const auto current = getBridgeSettings();

    if (! current.isValid())
        return;

    sendStartRequest (current, {});

    if (! streamer.start (current))
    {
        const juce::ScopedLock lock (busLock);
        statusMessage = "DTLS connect failed";
        return;
    }

    streaming = true;

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::high);
}

void KorvalinBus::stopStream()
{
    const bool wasStreaming = streaming.exchange (false);

    // Ask the thread to end and wake its pacing wait; it finishes the step it is in and is never killed.
    signalThreadShouldExit();
    notify();

    while (! waitForThreadToExit (1000))
        notify();

    streamer.stop();

    if (wasStreaming)
    {
        const auto current = getBridgeSettings();

        if (current.isValid())
        {
            juce::String ignored;
            sendStreamAction (current, BridgeRequest::stopStreamBody, ignored);
        }
    }
}

} // namespace korvalin
