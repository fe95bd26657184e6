#include "engine/bus/KorvalinBus.h"
#include "processor/KorvalinSyncProcessor.h"
#include "support/FakeBridgeFixture.h"
#include "support/HueStreamDecoder.h"
#include "support/PacketRecorder.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace korvalin
{
namespace
{

using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** Eight seconds of a simple groove at 120 BPM: kick on every beat, hats on the off-beats, a held chord. */
std::vector<float> makeGroove()
{
    const int length = static_cast<int> (sampleRate * 8.0);
    std::vector<float> out (static_cast<size_t> (length), 0.0f);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int beat = static_cast<int> (sampleRate * 0.5);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const int inBeat = i % beat;
        const double tb = inBeat / sampleRate;
        float v = 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                            + std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * t));
        v += 0.8f * static_cast<float> (std::exp (-tb * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * tb));

        const int offBeat = (i + beat / 2) % beat;
        if (offBeat < static_cast<int> (sampleRate * 0.03))
            v += 0.3f * noise (random) * static_cast<float> (std::exp (-offBeat / sampleRate * 120.0));

        out[static_cast<size_t> (i)] = v;
    }

    return out;
}

/** The processor's audio thread: blocks of 512 samples at the pace of real time, from the chosen signal. */
class AudioThread
{
public:
    enum Signal { groove, silence, clicks };

    explicit AudioThread (KorvalinSyncProcessor& p) : processor (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    void play (Signal s) { signal = s; }

    /** With clicks playing: when each click was heard (its first sample), one every half second. */
    std::vector<Clock::time_point> getOnsetTimes() const
    {
        const std::lock_guard<std::mutex> lock (onsetLock);
        return onsetTimes;
    }

private:
    void run()
    {
        static const auto grooveSamples = makeGroove();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto next = Clock::now();
        size_t position = 0;
        int blockIndex = 0;

        while (running)
        {
            const auto current = signal.load();
            bool onset = false;

            for (int i = 0; i < blockSize; ++i)
            {
                float v = 0.0f;

                if (current == groove)
                {
                    v = grooveSamples[position];
                    position = (position + 1) % grooveSamples.size();
                }
                else if (current == clicks && blockIndex % clickPeriodBlocks == 0)
                {
                    v = i < 400 ? 0.9f * std::sin (static_cast<float> (i) * 0.3f) : 0.0f;
                    onset = true;
                }

                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            if (onset)
            {
                // A block reaches the processor one block after its first sample was heard.
                const std::lock_guard<std::mutex> lock (onsetLock);
                onsetTimes.push_back (Clock::now() - blockDuration);
            }

            processor.processBlock (buffer, midi);
            ++blockIndex;
            next += blockDuration;
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr int clickPeriodBlocks = 43;   // an onset every half second
    static constexpr std::chrono::microseconds blockDuration { static_cast<int> (blockSize / sampleRate * 1.0e6) };
    KorvalinSyncProcessor& processor;
    std::atomic<Signal> signal { silence };
    std::atomic<bool> running { true };
    std::thread thread;
    mutable std::mutex onsetLock;
    std::vector<Clock::time_point> onsetTimes;
};

class StreamingEndToEnd : public test::FakeBridgeFixture
{
protected:
    void SetUp() override
    {
        test::FakeBridgeFixture::SetUp();
        if (HasFatalFailure())
            return;

        ASSERT_TRUE (bridge.startDtls (2100));

        recorder = std::make_unique<test::PacketRecorder> (bridge.getStream());

        settings = bridge.makeStreamSettings();
        ASSERT_TRUE (bridge.writeBridgeFile());

        first = std::make_unique<KorvalinSyncProcessor>();
        second = std::make_unique<KorvalinSyncProcessor>();
        firstAudio = std::make_unique<AudioThread> (*first);
        secondAudio = std::make_unique<AudioThread> (*second);
    }

    void TearDown() override
    {
        if (first != nullptr)
            first->disconnectBridge();
        firstAudio.reset();
        secondAudio.reset();
        first.reset();
        second.reset();
        recorder.reset();
        test::FakeBridgeFixture::TearDown();
    }

    void connect()
    {
        ASSERT_TRUE (first->connectFromSavedBridge());
        ASSERT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "start");
        ASSERT_TRUE (bridge.getStream().waitForPackets (10, 10000));
    }

    test::ScopedUserHome home;
    BridgeSettings settings;
    std::unique_ptr<KorvalinSyncProcessor> first, second;
    std::unique_ptr<AudioThread> firstAudio, secondAudio;
    std::unique_ptr<test::PacketRecorder> recorder;
};

TEST_F (StreamingEndToEnd, PacketsFlowAtFiftyPerSecondAndFollowTheMusic)
{
    firstAudio->play (AudioThread::groove);
    connect();

    const auto loud = recorder->collectFor (std::chrono::milliseconds (3000));
    const auto rate = loud.size() / 3.0;
    RecordProperty ("packets_per_second", std::to_string (rate));
    EXPECT_LT (rate, 55.0);

    // The pace is the bus's own, a packet every 20 ms. A busy machine can hold up a tick, which is not made
    // up, so the count over the span says only that no more were sent; the typical gap shows the pace.
    const auto gapMs = test::PacketRecorder::medianIntervalMs (loud);
    RecordProperty ("median_gap_ms", std::to_string (gapMs));
    EXPECT_NEAR (gapMs, 20.0, 2.0);

    int consecutive = 0;
    for (size_t i = 0; i < loud.size(); ++i)
    {
        const auto& p = loud[i].packet;
        ASSERT_TRUE (p.valid) << p.error;
        EXPECT_EQ (p.entertainmentConfigId, settings.entertainmentConfigId);
        ASSERT_EQ (static_cast<int> (p.lights.size()), settings.channelCount);
        EXPECT_EQ (loud[i].byteSize, static_cast<size_t> (52 + 7 * settings.channelCount));
        for (int c = 0; c < settings.channelCount; ++c)
            EXPECT_EQ (p.lights[static_cast<size_t> (c)].channelId, settings.channelIds[c]);
        if (i > 0 && static_cast<uint8_t> (loud[i - 1].packet.sequence + 1) == p.sequence)
            ++consecutive;
    }
    EXPECT_GE (consecutive, static_cast<int> (loud.size()) * 9 / 10);   // the newest packet may replace a waiting one

    // Once the music stops the lights settle dark: a second's worth of packets in a row stays dim.
    firstAudio->play (AudioThread::silence);
    test::waitFor ([&] { return test::PacketRecorder::meanBrightness (recorder->newest (50)) < 1000.0; }, 15000);
    const auto quiet = recorder->newest (50);

    const auto loudMean = test::PacketRecorder::meanBrightness (loud);
    const auto quietMean = test::PacketRecorder::meanBrightness (quiet);
    RecordProperty ("mean_brightness_loud", std::to_string (loudMean));
    RecordProperty ("mean_brightness_silent", std::to_string (quietMean));
    EXPECT_GT (loudMean, 10000.0);
    EXPECT_LT (quietMean, 1000.0);
}

/** Red for the first instance, blue for the second: a light's chromaticity tells which instance won it. */
void colourInstance (KorvalinSyncProcessor& processor, uint32_t rgb)
{
    Palette palette;
    palette.count = maxBands;
    for (auto& entry : palette.rgb)
        entry = rgb;
    processor.setPalette (palette);
}

bool isRed (const LightRecord& light) { return light.x > 0.45 * 65535; }
bool isBlue (const LightRecord& light) { return light.x < 0.25 * 65535 && light.brightness > 0; }

TEST_F (StreamingEndToEnd, InstancesMergeByTheirPolicies)
{
    ASSERT_GE (settings.channelCount, 3);

    // The first instance lights only the first light, dimly; the second lights every light, brightly.
    colourInstance (*first, 0xff0000);
    colourInstance (*second, 0x0000ff);
    for (auto* p : { first.get(), second.get() })
    {
        setParameter (*p, "optHueBreath", 0.0f);
        setParameter (*p, "optRoamCalm", 0.0f);
    }
    // Levels of the first stay within 0.3..0.34 and of the second within 0.6..1, whatever the music does.
    setParameter (*first, "zoneCount", 1.0f);
    setParameter (*first, "masterBrightness", 0.05f);
    setParameter (*first, "brightnessFloor", 0.3f);
    setParameter (*second, "brightnessFloor", 0.6f);
    firstAudio->play (AudioThread::groove);
    secondAudio->play (AudioThread::groove);
    connect();

    struct Case { float policy; const char* name; bool firstLightsRed; };
    for (const auto& c : { Case { 0.0f, "Max", false }, Case { 2.0f, "Priority", true } })
    {
        // The policy reaches the bus with the second instance's next audio block; wait until it shows.
        setParameter (*second, "mergePolicy", c.policy);
        test::waitFor ([&]
        {
            const auto last = recorder->newest (10);
            return last.size() == 10 && std::all_of (last.begin(), last.end(), [&] (const auto& p)
            {
                return isRed (p.packet.lights[0]) == c.firstLightsRed;
            });
        }, 10000);
        const auto window = recorder->collectFor (std::chrono::milliseconds (1000));
        ASSERT_FALSE (window.empty());

        int redFirst = 0, blueRest = 0;
        for (const auto& p : window)
        {
            redFirst += isRed (p.packet.lights[0]) ? 1 : 0;
            blueRest += (isBlue (p.packet.lights[1]) && isBlue (p.packet.lights[2])) ? 1 : 0;
        }

        const auto n = static_cast<int> (window.size());
        EXPECT_GE (blueRest, n * 9 / 10) << c.name;   // lights the first instance leaves dark come from the second

        if (c.firstLightsRed)
            EXPECT_GE (redFirst, n * 9 / 10) << c.name;   // Priority fills only what the first left dark
        else
            EXPECT_LE (redFirst, n / 10) << c.name;       // Max: the brighter second instance wins
    }
}

TEST_F (StreamingEndToEnd, IdentifyFlashesOneLightWhiteForFiftyTicks)
{
    secondAudio->play (AudioThread::groove);
    connect();

    const auto isWhite = [] (const test::TimedPacket& p)
    {
        const auto& light = p.packet.lights[1];
        return light.x == flashWhiteX && light.y == flashWhiteY && light.brightness == 65535;
    };

    // Wait until the flash has come and gone: white packets, then ten that are not.
    const auto start = Clock::now();
    first->identifyChannel (1);
    ASSERT_TRUE (test::waitFor ([&]
    {
        const auto window = recorder->since (start);
        const auto lastWhite = std::find_if (window.rbegin(), window.rend(), isWhite);
        return lastWhite != window.rend() && std::distance (window.rbegin(), lastWhite) >= 10;
    }, 10000));

    const auto window = recorder->since (start);
    const auto white = static_cast<int> (std::count_if (window.begin(), window.end(), isWhite));

    // Fifty ticks; a packet waiting for the worker can be replaced by the next, so a few may not arrive.
    EXPECT_LE (white, 50);
    EXPECT_GE (white, 45);
}

TEST_F (StreamingEndToEnd, DisconnectSendsTheStopRequestAndEndsThePackets)
{
    firstAudio->play (AudioThread::groove);
    connect();

    first->disconnectBridge();
    EXPECT_EQ (bridge.getLastStreamAction (settings.entertainmentConfigId), "stop");
    EXPECT_FALSE (first->bus->isStreaming());
    EXPECT_TRUE (bridge.getStream().waitForCloseNotifies (1, 2000));

    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_TRUE (recorder->collectFor (std::chrono::milliseconds (500)).empty());
}

TEST_F (StreamingEndToEnd, ReconnectsByItselfWhenTheBridgeStreamReturns)
{
    firstAudio->play (AudioThread::groove);
    connect();

    bridge.stopDtls();
    test::waitFor ([&] { return first->bus->getStatusMessage() == juce::CharPointer_UTF8 ("reconnecting\xe2\x80\xa6"); }, 10000);

    EXPECT_EQ (first->bus->getStatusMessage(), juce::String (juce::CharPointer_UTF8 ("reconnecting\xe2\x80\xa6")));
    EXPECT_FALSE (first->bus->isBridgeConnected());
    EXPECT_TRUE (first->bus->isStreaming());

    const auto returned = Clock::now();
    ASSERT_TRUE (bridge.startDtls (2100));

    const bool flowing = test::waitFor ([&] { return ! recorder->since (returned).empty(); }, 15000);
    ASSERT_TRUE (flowing);
    const auto seconds = std::chrono::duration<double> (recorder->since (returned).front().arrival - returned).count();
    RecordProperty ("seconds_from_return_to_first_packet", std::to_string (seconds));
    std::cout << "reconnect: first packet " << seconds << " s after the bridge's stream returned" << std::endl;
}

TEST_F (StreamingEndToEnd, LatencyFromAnOnsetToTheFirstPacketShowingIt)
{
    setParameter (*first, "optRoamCalm", 0.0f);
    connect();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    firstAudio->play (AudioThread::clicks);
    std::this_thread::sleep_for (std::chrono::milliseconds (12000));

    const auto onsets = firstAudio->getOnsetTimes();
    std::vector<double> latencies;

    for (const auto onset : onsets)
    {
        // The first packet after the onset whose brightest light stands clearly above the dark between clicks.
        for (const auto& p : recorder->since (onset))
        {
            const auto brightest = std::max_element (p.packet.lights.begin(), p.packet.lights.end(),
                                                     [] (const auto& a, const auto& b) { return a.brightness < b.brightness; });
            if (brightest != p.packet.lights.end() && brightest->brightness > 20000)
            {
                latencies.push_back (std::chrono::duration<double, std::milli> (p.arrival - onset).count());
                break;
            }
        }
    }

    ASSERT_GE (latencies.size(), 15u);
    std::sort (latencies.begin(), latencies.end());
    const auto median = latencies[latencies.size() / 2];
    const auto p95 = latencies[std::min (latencies.size() - 1, latencies.size() * 95 / 100)];
    RecordProperty ("latency_median_ms", std::to_string (median));
    RecordProperty ("latency_p95_ms", std::to_string (p95));
    std::cout << "onset to packet: median " << median << " ms, 95th percentile " << p95 << " ms over "
              << latencies.size() << " onsets" << std::endl;

    EXPECT_GT (median, 11.6);     // never before one 512-sample hop
    EXPECT_LT (p95, 200.0);
}

} // namespace
} // namespace korvalin
