/*
 * Captures what the default output device plays on a thread of its own and hands it over as mono
 * samples at the requested rate. The thread runs one session after another: each opens the device,
 * polls its packets and pushes them through the converter into the ring, which popSamples()
 * drains. Stopping sets a flag the thread polls, joins the thread and then empties the ring.
 */
#include "processor/capture/SystemAudioCapture.h"
#include "processor/capture/CapturePacketConverter.h"
#include "processor/capture/CaptureRing.h"

#include "platform/audio/LoopbackAudio.h"
#include "platform/system/ThreadPriority.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace korvalin
{

namespace
{
constexpr double defaultTargetRate = 48000.0;
constexpr int bufferMilliseconds = 40;
constexpr auto pollInterval = std::chrono::milliseconds (4);
constexpr int passesPerDeviceCheck = 125;
constexpr int retrySleeps = 10;
constexpr auto retrySleep = std::chrono::milliseconds (50);
} // namespace

struct SystemAudioCapture::Impl
{
    //==============================================================================================
    void captureThreadMain()
    {
        // The sound server needs no per-thread set-up; only the scheduling is raised where allowed.
        raiseCurrentThreadToTimeCritical();

        while (! stopRequested.load())
        {
            if (runCaptureSession())
                continue;  // a session that ended normally is followed at once by the next

            running.store (false);

            // Ten sleeps of 50 ms leave about half a second between attempts, split up so that a
            // stop request is noticed after the current sleep.
            for (int i = 0; i < retrySleeps && ! stopRequested.load(); ++i)
                std::this_thread::sleep_for (retrySleep);
        }

        running.store (false);
    }

    /** One capture session on the current default output device; false when it could not be opened. */
    bool runCaptureSession()
    {
        auto enumerator = AudioDeviceEnumerator::create (stopRequested);

        if (enumerator == nullptr)
            return fail ("no audio device enumerator");

        std::string deviceId;

        if (! enumerator->getDefaultOutputDeviceId (deviceId))
            return fail ("no default output device");

        auto client = enumerator->openLoopbackClient (deviceId);

        if (client == nullptr)
            return fail ("could not open audio client");

        LoopbackMixFormat format;

        if (! client->getMixFormat (format))
            return fail ("could not read device format");

        // The converter needs the device's format before the first packet; this also drops the
        // resampler position left by the previous session.
        converter.beginSession (format, targetRate);

        if (! client->initialise (bufferMilliseconds))
            return fail ("could not init loopback capture");

        if (! client->getCaptureService())
            return fail ("could not get capture service");

        if (! client->start())
            return fail ("could not start capture");

        running.store (true);
        setLastError ("");

        for (int pass = 1; ! stopRequested.load(); ++pass)
        {
            std::this_thread::sleep_for (pollInterval);

            // 125 passes of at least 4 ms each put half a second or more between device checks. A
            // failed lookup keeps the current session.
            if (pass % passesPerDeviceCheck == 0)
            {
                std::string currentId;

                if (enumerator->getDefaultOutputDeviceId (currentId) && currentId != deviceId)
                    break;  // the next session opens the new default device
            }

            int packetFrames = 0;

            // A failure here still counts as a normal end, so the thread opens the next session
            // without the retry wait.
            if (! client->getNextPacketSize (packetFrames))
                break;

            // Drains the packets queued since the last pass. A failure inside leaves only this
            // loop; the outer one polls again after its sleep.
            while (packetFrames != 0)
            {
                LoopbackPacket packet;

                if (! client->getBuffer (packet))
                    break;

                if (packet.frames > 0)
                    converter.pushInterleaved (packet.data, packet.frames, packet.silent, ring);

                client->releaseBuffer();

                if (! client->getNextPacketSize (packetFrames))
                    break;
            }
        }

        client->stop();
        running.store (false);
        return true;
    }

    bool fail (const char* text)
    {
        setLastError (text);
        return false;
    }

    void setLastError (const char* text)
    {
        const std::lock_guard<std::mutex> lock (errorLock);
        // strncpy adds no terminator when the text fills the 191 characters it may copy, so the
        // last byte is set separately.
        std::strncpy (lastError, text, sizeof (lastError) - 1);
        lastError[sizeof (lastError) - 1] = '\0';
    }

    //==============================================================================================
    CaptureRing ring;
    std::atomic<bool> running { false };
    std::atomic<bool> stopRequested { false };
    std::thread thread;

    mutable std::mutex errorLock;
    char lastError[192] {};

    double targetRate = defaultTargetRate;
    CapturePacketConverter converter;  // rateRatio, resamplePos and lastSample of the running session
};

//==================================================================================================
SystemAudioCapture::SystemAudioCapture() : impl (std::make_unique<Impl>()) {}

SystemAudioCapture::~SystemAudioCapture()
{
    stop();
}

bool SystemAudioCapture::start (double sampleRate)
{
    // stop() also empties the ring.
    stop();
    impl->setLastError ("");
    // A plain double is enough: the old thread has been joined, and the new one starts only after
    // this write.
    impl->targetRate = sampleRate > 0.0 ? sampleRate : defaultTargetRate;
    impl->stopRequested.store (false);

    try
    {
        // The thread works on the bare Impl pointer, which stays valid because the destructor
        // joins the thread before impl is released.
        auto* state = impl.get();
        impl->thread = std::thread ([state] { state->captureThreadMain(); });
    }
    catch (const std::system_error&)
    {
        impl->running.store (false);
        return false;
    }

    // True means only that the thread started. The device is opened on that thread, so isRunning()
    // turns true later and failures show up in getLastError().
    return true;
}

void SystemAudioCapture::stop()
{
    // The flag has to be set before the join, which would otherwise wait on a loop that never
    // ends.
    impl->stopRequested.store (true);

    if (impl->thread.joinable())
        impl->thread.join();

    impl->running.store (false);
    // Comes after the join because the ring may be emptied only while no writer runs.
    impl->ring.reset();
}

bool SystemAudioCapture::isRunning() const noexcept
{
    return impl->running.load();
}

void SystemAudioCapture::popSamples (float* destination, int count) noexcept
{
    impl->ring.popSamples (destination, count);
}

int SystemAudioCapture::getNumWaiting() const noexcept
{
    return impl->ring.getNumWaiting();
}

double SystemAudioCapture::getTargetRate() const noexcept
{
    return impl->targetRate;
}

juce::String SystemAudioCapture::getLastError() const
{
    const std::lock_guard<std::mutex> lock (impl->errorLock);
    return juce::String (impl->lastError);
}

} // namespace korvalin
