/*
 * Pushes hand-made interleaved packets through a CapturePacketConverter into a CaptureRing and
 * checks the mono samples that come out: channel averaging, integer scaling, zeros for what cannot
 * be read, and rate conversion. A converter needs beginSession, with the packet format and the
 * output rate, before its first pushInterleaved. The format tests mostly use a new converter and
 * ring per packet, while the resampling tests keep one converter over many packets, because its
 * read position and last sample carry over from packet to packet.
 */
#include "processor/capture/CapturePacketConverter.h"
#include "processor/capture/CaptureRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvalin
{
namespace
{

constexpr double pi = 3.14159265358979323846;

LoopbackMixFormat makeFormat (int channels, int bits, bool isFloat, double rate = 48000.0)
{
    LoopbackMixFormat format;
    format.channels = channels;
    format.bitsPerSample = bits;
    format.isFloat = isFloat;
    format.sampleRate = rate;
    return format;
}

// Asks for exactly the number waiting, because a larger read would be padded with zeros that look
// like converter output.
std::vector<float> drain (CaptureRing& ring)
{
    std::vector<float> out (static_cast<size_t> (ring.getNumWaiting()));
    ring.popSamples (out.data(), static_cast<int> (out.size()));
    return out;
}

/** Runs one packet through a converter at equal rates and returns the mono samples it delivered. */
template <typename Sample>
std::vector<float> convert (const LoopbackMixFormat& format, const std::vector<Sample>& interleaved, int frames, bool silent = false)
{
    CapturePacketConverter converter;
    // Passing the format's own rate as the output rate makes the ratio one, so the result shows
    // the format conversion alone, one sample per frame.
    converter.beginSession (format, format.sampleRate);
    CaptureRing ring;
    converter.pushInterleaved (interleaved.data(), frames, silent, ring);
    return drain (ring);
}

TEST (CapturePacketConverter, Float32FramesBecomeTheMeanOfTheirChannels)
{
    // The first frame gives (0.5 + 0.25) / 2 = 0.375. All values are binary fractions, so the
    // means can be compared exactly.
    const std::vector<float> data { 0.5f, 0.25f, -1.0f, 1.0f, 0.0f, -0.5f };
    EXPECT_EQ (convert (makeFormat (2, 32, true), data, 3), (std::vector<float> { 0.375f, 0.0f, -0.25f }));
}

TEST (CapturePacketConverter, Int16ValuesAreScaledBy2ToTheMinus15)
{
    // The third frame pairs the two extremes: 32767 scales to just under 1 and -32768 to exactly
    // -1, so their mean is -1/65536 and not zero.
    const std::vector<std::int16_t> data { 16384, 16384, -32768, -32768, 32767, -32768, 8192, 0 };
    const auto out = convert (makeFormat (2, 16, false), data, 4);
    ASSERT_EQ (out.size(), 4u);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], -1.0f);
    EXPECT_FLOAT_EQ (out[2], (32767.0f / 32768.0f - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ (out[3], 0.125f);
}

TEST (CapturePacketConverter, Int32ValuesAreScaledBy2ToTheMinus31)
{
    // 1073741824 is 2^30 and becomes 0.5; INT32_MIN becomes -1, and its mean with 0 is -0.5.
    const std::vector<std::int32_t> data { 1073741824, 1073741824, INT32_MIN, 0, 536870912, -536870912 };
    const auto out = convert (makeFormat (2, 32, false), data, 3);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], -0.5f);
    EXPECT_FLOAT_EQ (out[2], 0.0f);
}

TEST (CapturePacketConverter, SixChannelFloatMixIsAveraged)
{
    const std::vector<float> data { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f,
                                    -0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const auto out = convert (makeFormat (6, 32, true), data, 2);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_FLOAT_EQ (out[0], (0.1f + 0.2f + 0.3f + 0.4f + 0.5f + 0.6f) / 6.0f);
    EXPECT_FLOAT_EQ (out[1], -0.1f);
}

TEST (CapturePacketConverter, UnreadableFormatsDeliverSilenceOfTheSameLength)
{
    // The fill is non-zero, so samples read from it by mistake would not pass as silence. The 384
    // bytes also exceed the largest case, 8 frames of two 64-bit channels, which takes 128.
    const std::vector<std::uint8_t> data (8 * 6 * 8, 0x55);

    struct Case { const char* name; LoopbackMixFormat format; };
    const Case cases[] {
        { "24-bit integer", makeFormat (2, 24, false) },
        { "8-bit integer", makeFormat (2, 8, false) },
        { "64-bit float", makeFormat (2, 64, true) },
        { "16-bit float", makeFormat (2, 16, true) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (convert (c.format, data, 8), std::vector<float> (8, 0.0f)) << c.name;
}

TEST (CapturePacketConverter, SilentPacketsAndMissingDataDeliverZeros)
{
    // Loud data under the silent flag shows that the flag wins over the content.
    const std::vector<float> loud (2 * 16, 0.75f);
    EXPECT_EQ (convert (makeFormat (2, 32, true), loud, 16, true), std::vector<float> (16, 0.0f));
    EXPECT_EQ (convert (makeFormat (2, 32, true), std::vector<float> {}, 16), std::vector<float> (16, 0.0f));

    CapturePacketConverter converter;
    converter.beginSession (makeFormat (2, 32, true), 48000.0);
    CaptureRing ring;
    // A null pointer still adds 16 zeros, so the output stays as long as the frame count says.
    converter.pushInterleaved (nullptr, 16, false, ring);
    EXPECT_EQ (drain (ring), std::vector<float> (16, 0.0f));
}

TEST (CapturePacketConverter, AZeroChannelCountIsReadAsStereo)
{
    // Read as stereo these are two frames with means 0.375 and 0.5; read as mono the result would
    // be 0.5 and 0.25.
    const std::vector<float> data { 0.5f, 0.25f, 1.0f, 0.0f };
    EXPECT_EQ (convert (makeFormat (0, 32, true), data, 2), (std::vector<float> { 0.375f, 0.5f }));
}

TEST (CapturePacketConverter, EqualRatesPassSamplesThroughUnchanged)
{
    std::vector<float> data (2 * 300);

    for (size_t i = 0; i < data.size(); ++i)
        data[i] = std::sin (0.01f * static_cast<float> (i));

    // 44100.02 / 44100 is about 1.00000045, which is inside the tolerance, so no interpolation may
    // touch the samples.
    CapturePacketConverter converter;
    // A ratio within 10^-6 of one counts as equal.
    converter.beginSession (makeFormat (2, 32, true, 44100.02), 44100.0);
    CaptureRing ring;
    converter.pushInterleaved (data.data(), 300, false, ring);

    const auto out = drain (ring);
    ASSERT_EQ (out.size(), 300u);

    // The comparison is exact and starts at index 0, so neither rounding from a resampler nor a
    // delay of one sample would pass.
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ (out[j], (data[2 * j] + data[2 * j + 1]) / 2.0f);
}

// The offset is the number of frames already sent. It keeps the phase running, so consecutive
// packets form one unbroken sine.
std::vector<float> sineFrames (int frames, int offset, double frequency, double rate)
{
    std::vector<float> mono (static_cast<size_t> (frames));

    for (int i = 0; i < frames; ++i)
        mono[static_cast<size_t> (i)] = static_cast<float> (std::sin (2.0 * pi * frequency * (offset + i) / rate));

    return mono;
}

TEST (CapturePacketConverter, DownsamplingTo44100GivesAbout441SamplesPer480Frames)
{
    CapturePacketConverter converter;
    // 48000 / 44100 is 1.088435 input frames per output sample, and 480 frames divided by that is
    // 441.
    converter.beginSession (makeFormat (1, 32, true, 48000.0), 44100.0);
    EXPECT_NEAR (converter.getRateRatio(), 1.088435, 0.000001);

    CaptureRing ring;
    size_t total = 0;

    for (int packet = 0; packet < 100; ++packet)
    {
        const auto frames = sineFrames (480, packet * 480, 1000.0, 48000.0);
        converter.pushInterleaved (frames.data(), 480, false, ring);
        const auto out = drain (ring);
        // Rounding of the carried position can move an output sample across a packet border, so a
        // single packet may be off by one. The total below has the same tolerance, so such errors
        // must not add up.
        EXPECT_NEAR (static_cast<double> (out.size()), 441.0, 1.0) << "packet " << packet;
        total += out.size();
    }

    // One second of input yields one second of output, give or take the carried position.
    EXPECT_NEAR (static_cast<double> (total), 44100.0, 1.0);
}

TEST (CapturePacketConverter, PacketsJoinWithoutAGapOrAClick)
{
    constexpr double frequency = 1000.0;
    const auto input = sineFrames (48000, 0, frequency, 48000.0);

    // Converts the same input with a new converter, cut into packets of the given length. The last
    // packet may be shorter: with 333 frames there are 144 full packets and one of 48.
    auto resample = [&input] (int packetFrames)
    {
        CapturePacketConverter converter;
        converter.beginSession (makeFormat (1, 32, true, 48000.0), 44100.0);
        CaptureRing ring;
        std::vector<float> out;

        for (size_t start = 0; start < input.size(); start += static_cast<size_t> (packetFrames))
        {
            const auto frames = std::min (static_cast<size_t> (packetFrames), input.size() - start);
            converter.pushInterleaved (input.data() + start, static_cast<int> (frames), false, ring);
            const auto chunk = drain (ring);
            out.insert (out.end(), chunk.begin(), chunk.end());
        }

        return out;
    };

    const auto whole = resample (48000);
    const auto split = resample (480);
    // 333 frames correspond to about 305.94 outputs, so the position carried over a border keeps
    // changing, unlike the even 441 outputs of 480 frames.
    const auto oddSplit = resample (333);

    // Packet borders may shift the rounding of the carried position by one output at the very end.
    ASSERT_NEAR (static_cast<double> (split.size()), static_cast<double> (whole.size()), 1.0);
    ASSERT_NEAR (static_cast<double> (oddSplit.size()), static_cast<double> (whole.size()), 1.0);
    // The lengths may differ by one, so only the part that all three share is compared.
    const auto common = std::min ({ whole.size(), split.size(), oddSplit.size() });

    for (size_t i = 0; i < common; ++i)
    {
        ASSERT_NEAR (split[i], whole[i], 1.0e-4f) << "sample " << i;
        ASSERT_NEAR (oddSplit[i], whole[i], 1.0e-4f) << "sample " << i;
    }

    // No step between neighbours exceeds what a 1 kHz sine can move in one output sample.
    const auto largestStep = static_cast<float> (2.0 * pi * frequency / 44100.0) * 1.01f;

    // The limit is 2 pi * 1000 / 44100, about 0.1425, plus one percent for rounding. Joining a
    // packet to a wrong previous sample can show up here as a larger jump.
    for (size_t i = 1; i < split.size(); ++i)
        ASSERT_LE (std::abs (split[i] - split[i - 1]), largestStep) << "sample " << i;
}

// Steps that add up to just under a packet's length leave a carried position a hair below zero.
TEST (CapturePacketConverter, CarriedPositionJustBelowZeroStaysInsideThePacket)
{
    CapturePacketConverter converter;
    // The ratio is 0.1, which has no exact binary form: ten additions in double give
    // 0.9999999999999999, and taking off the packet's one frame leaves about -1.1e-16.
    converter.beginSession (makeFormat (1, 32, true, 4800.0), 48000.0);
    CaptureRing ring;
    std::vector<float> out;

    for (int i = 0; i < 200; ++i)
    {
        // One frame per packet puts a border after every input, so the carried position is used
        // 199 times.
        const float frame = static_cast<float> (i);
        converter.pushInterleaved (&frame, 1, false, ring);
        const auto chunk = drain (ring);
        out.insert (out.end(), chunk.begin(), chunk.end());
    }

    // A ramp upsampled tenfold: every output lies on the ramp, one input behind, and rises steadily.
    ASSERT_NEAR (static_cast<double> (out.size()), 2000.0, 1.0);

    for (size_t i = 0; i < out.size(); ++i)
    {
        // Until the first input arrives, the previous sample is the session's starting zero.
        const float expected = i < 10 ? 0.0f : static_cast<float> (i) * 0.1f - 1.0f;
        // Output 25 is due at 2.5 - 1 = 1.5, halfway between the inputs 1 and 2, and is made while
        // the packet holding 2 is converted.
        ASSERT_NEAR (out[i], expected, 1.0e-3f) << "sample " << i;
    }
}

} // namespace
} // namespace korvalin
