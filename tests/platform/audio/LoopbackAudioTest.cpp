/*
 * Runs the loopback recording against a sound server that each test starts with its own null
 * sinks. The path is the same throughout: create an enumerator, get a device id, open a client for
 * it, then initialise, get the capture service and start, in that order. After that, packets are
 * polled: ask for the next size, get the buffer, release it. The last two tests cover a server
 * that goes away and a connection cancelled beforehand.
 */
#include "platform/audio/LoopbackAudio.h"
#include "support/PulseServerFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvalin
{
namespace
{

using test::NullSink;

class LoopbackAudio : public test::PulseServerFixture
{
protected:
    // Passed to every enumerator. The test framework builds a new fixture for each test, so it
    // starts out false even after the test that sets it.
    std::atomic<bool> cancel { false };
};

TEST_F (LoopbackAudio, FindsTheDefaultOutputDeviceAndFollowsItsChange)
{
    ASSERT_TRUE (server.start ({ NullSink { "first" }, NullSink { "second" } }));

    auto enumerator = AudioDeviceEnumerator::create (cancel);
    ASSERT_NE (enumerator, nullptr);

    std::string id;
    ASSERT_TRUE (enumerator->getDefaultOutputDeviceId (id));
    EXPECT_EQ (id, "first");

    // The enumerator made before the change must report the new default, so an id remembered from
    // its creation would fail here.
    ASSERT_TRUE (server.setDefaultSink ("second"));
    ASSERT_TRUE (enumerator->getDefaultOutputDeviceId (id));
    EXPECT_EQ (id, "second");

    // An unknown id gives no client, rather than one for the default device.
    EXPECT_EQ (enumerator->openLoopbackClient ("no-such-device"), nullptr);
}

// Whatever the device's sample format, the recording hands over floats at its rate and channel count.
TEST_F (LoopbackAudio, ReportsFloatsAtEachDevicesRateAndChannelCount)
{
    // The sink lists its rate before its channels, while the expected values after it come the
    // other way round.
    struct Case { NullSink sink; int channels; double rate; };
    const Case cases[] {
        { { "s16", "s16le", 44100, 2 }, 2, 44100.0 },
        { { "f32", "float32le", 48000, 6 }, 6, 48000.0 },
        { { "f32be", "float32be", 48000, 2 }, 2, 48000.0 },
        { { "s32", "s32le", 96000, 1 }, 1, 96000.0 },
        { { "s24", "s24le", 48000, 2 }, 2, 48000.0 },
        { { "s24in32", "s24-32le", 44100, 2 }, 2, 44100.0 },
        { { "u8", "u8", 22050, 2 }, 2, 22050.0 },
    };

    // One server carries all the sinks, listed one by one. A new case has to be added here as
    // well, or no device of its name will be found.
    ASSERT_TRUE (server.start ({ cases[0].sink, cases[1].sink, cases[2].sink, cases[3].sink, cases[4].sink, cases[5].sink,
                                 cases[6].sink }));

    auto enumerator = AudioDeviceEnumerator::create (cancel);
    ASSERT_NE (enumerator, nullptr);

    for (const auto& c : cases)
    {
        auto client = enumerator->openLoopbackClient (c.sink.name.toStdString());
        ASSERT_NE (client, nullptr) << c.sink.name;

        LoopbackMixFormat format;
        ASSERT_TRUE (client->getMixFormat (format)) << c.sink.name;
        EXPECT_EQ (format.channels, c.channels) << c.sink.name;
        // The same for each case: even the u8 sink is reported as 32-bit floats, with only rate
        // and channel count taken from the device.
        EXPECT_EQ (format.bitsPerSample, 32) << c.sink.name;
        EXPECT_TRUE (format.isFloat) << c.sink.name;
        EXPECT_EQ (format.sampleRate, c.rate) << c.sink.name;

        // Every format opens and delivers.
        ASSERT_TRUE (client->initialise (40)) << c.sink.name;
        ASSERT_TRUE (client->getCaptureService()) << c.sink.name;
        ASSERT_TRUE (client->start()) << c.sink.name;
        client->stop();
    }
}

TEST_F (LoopbackAudio, RecordsWhatTheDevicePlays)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers", "float32le", 48000, 2 } }));
    const auto tone = server.playTone ("speakers", 1000.0, 0.5f);
    ASSERT_NE (tone, nullptr);

    auto enumerator = AudioDeviceEnumerator::create (cancel);
    ASSERT_NE (enumerator, nullptr);
    std::string id;
    ASSERT_TRUE (enumerator->getDefaultOutputDeviceId (id));
    auto client = enumerator->openLoopbackClient (id);
    ASSERT_NE (client, nullptr);
    ASSERT_TRUE (client->initialise (40));
    ASSERT_TRUE (client->getCaptureService());
    ASSERT_TRUE (client->start());

    // Read for up to three seconds until a packet carries the tone (the player needs a moment to start).
    float loudest = 0.0f;
    // Tells a recording that delivered nothing from one that delivered only quiet frames.
    int framesRead = 0;

    // 750 passes of 4 ms make the three seconds. The limit of 0.4 lies below the tone's 0.5 so
    // that the loop ends early once the tone is there; the packets already waiting in that pass
    // are still read to the end.
    for (int pass = 0; pass < 750 && loudest < 0.4f; ++pass)
    {
        juce::Thread::sleep (4);
        int waiting = 0;
        ASSERT_TRUE (client->getNextPacketSize (waiting));

        // Takes all waiting packets before sleeping again. Each buffer is released before the next
        // size is asked for.
        while (waiting > 0)
        {
            LoopbackPacket packet;
            ASSERT_TRUE (client->getBuffer (packet));
            ASSERT_GT (packet.frames, 0);
            framesRead += packet.frames;

            // A silent packet counts towards the frames, but its data is not looked at.
            if (! packet.silent)
            {
                const auto* samples = static_cast<const float*> (packet.data);

                // The sink has two interleaved channels, so 480 frames hold 960 floats.
                for (int i = 0; i < packet.frames * 2; ++i)
                    loudest = std::max (loudest, std::abs (samples[i]));
            }

            client->releaseBuffer();
            ASSERT_TRUE (client->getNextPacketSize (waiting));
        }
    }

    EXPECT_GT (framesRead, 0);
    // A peak between 0.48 and 0.52 shows that the samples arrive at the level they were played,
    // not rescaled.
    EXPECT_NEAR (loudest, 0.5f, 0.02f);
}

TEST_F (LoopbackAudio, AStoppedServerFailsTheStreamAndRefusesNewConnections)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers" } }));

    auto enumerator = AudioDeviceEnumerator::create (cancel);
    ASSERT_NE (enumerator, nullptr);
    auto client = enumerator->openLoopbackClient ("speakers");
    ASSERT_NE (client, nullptr);
    ASSERT_TRUE (client->initialise (40));
    ASSERT_TRUE (client->getCaptureService());
    ASSERT_TRUE (client->start());

    server.stop();

    bool failed = false;

    // The loss may take a moment to show, so up to 500 passes of 4 ms, about two seconds, are
    // allowed for it.
    for (int pass = 0; pass < 500 && ! failed; ++pass)
    {
        juce::Thread::sleep (4);
        int waiting = 0;
        failed = ! client->getNextPacketSize (waiting);

        if (! failed && waiting > 0)
        {
            LoopbackPacket packet;

            // The stream can fail between the size and the buffer, so a refusal is no test failure
            // here, and only a buffer that was handed over is released.
            if (client->getBuffer (packet))
                client->releaseBuffer();
        }
    }

    EXPECT_TRUE (failed);
    std::string id;
    // The existing enumerator has to notice the loss as well, not just a newly created one.
    EXPECT_FALSE (enumerator->getDefaultOutputDeviceId (id));
    EXPECT_EQ (AudioDeviceEnumerator::create (cancel), nullptr);
}

TEST_F (LoopbackAudio, ACancelledConnectionGivesUpAtOnce)
{
    ASSERT_TRUE (server.start ({ NullSink { "speakers" } }));
    // The server is running, so only the flag can be the reason for the refusal.
    cancel.store (true);
    EXPECT_EQ (AudioDeviceEnumerator::create (cancel), nullptr);
}

} // namespace
} // namespace korvalin
