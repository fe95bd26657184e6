#include "processor/capture/CapturePacketConverter.h"
#include "processor/capture/CaptureRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvalin
{

namespace
{
template <typename Sample>
Sample readSample (const unsigned char* bytes, size_t index) noexcept
{
    Sample value;
    std::memcpy (&value, bytes + index * sizeof (Sample), sizeof (Sample));
    return value;
}

/** Each frame's channel values, scaled by `scale`, summed in channel order and divided by the channel count. */
template <typename Sample>
void averageChannels (const void* data, int frames, int channels, float scale, float* mono) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto channelCount = static_cast<size_t> (channels);

    for (size_t frame = 0; frame < static_cast<size_t> (frames); ++frame)
    {
        float sum = 0.0f;

        for (size_t channel = 0; channel < channelCount; ++channel)
            sum += static_cast<float> (readSample<Sample> (bytes, frame * channelCount + channel)) * scale;

        mono[frame] = sum / static_cast<float> (channels);
    }
}
} // namespace

void CapturePacketConverter::beginSession (const LoopbackMixFormat& deviceFormat, double targetRate)
{
    format = deviceFormat;
    channels = deviceFormat.channels > 0 ? deviceFormat.channels : 2;
    rateRatio = deviceFormat.sampleRate / targetRate;
    resamplePos = 0.0;
    lastSample = 0.0f;
}

void CapturePacketConverter::pushInterleaved (const void* data, int frames, bool silent, CaptureRing& ring)
{
    if (frames <= 0)
        return;

    const auto n = static_cast<size_t> (frames);

    if (monoBuffer.size() < n)
        monoBuffer.resize (n);

    // A readable packet overwrites every sample; anything else is delivered as zeros.
    if (silent || data == nullptr || ! mixDown (data, frames))
        std::fill (monoBuffer.begin(), monoBuffer.begin() + static_cast<std::ptrdiff_t> (n), 0.0f);

    resampleIntoRing (monoBuffer.data(), frames, ring);
}

bool CapturePacketConverter::mixDown (const void* data, int frames)
{
    constexpr float int16Scale = 1.0f / 32768.0f;
    constexpr float int32Scale = 1.0f / 2147483648.0f;

    if (format.isFloat && format.bitsPerSample == 32)
        averageChannels<float> (data, frames, channels, 1.0f, monoBuffer.data());
    else if (! format.isFloat && format.bitsPerSample == 16)
        averageChannels<std::int16_t> (data, frames, channels, int16Scale, monoBuffer.data());
    else if (! format.isFloat && format.bitsPerSample == 32)
        averageChannels<std::int32_t> (data, frames, channels, int32Scale, monoBuffer.data());
    else
        return false;  // any other layout (8- or 24-bit integers, 64-bit floats) stays silent

    return true;
}

void CapturePacketConverter::resampleIntoRing (const float* mono, int count, CaptureRing& ring)
{
    if (count <= 0)
        return;

    if (std::abs (rateRatio - 1.0) < 0.000001)
    {
        ring.writeCaptureRing (mono, count);
        return;
    }

    const auto n = static_cast<double> (count);
    const auto expected = static_cast<size_t> (n / rateRatio) + 2;

    if (resampled.capacity() < expected)
        resampled.reserve (expected);

    resampled.clear();
    auto p = resamplePos;

    // An output at position p lies between input samples i - 1 and i; the first of a packet reaches
    // back to the previous packet's last sample. The carried position may end a hair below zero when
    // the steps add up to just under the packet length: that output still belongs to input 0.
    while (p <= n - 0.000000001)
    {
        const auto i = std::max (static_cast<int> (std::floor (p)), 0);
        const float previous = i > 0 ? mono[i - 1] : lastSample;
        const auto fraction = static_cast<float> (p - static_cast<double> (i));
        resampled.push_back (previous + (mono[i] - previous) * fraction);
        p += rateRatio;
    }

    resamplePos = p - n;
    lastSample = mono[count - 1];

    ring.writeCaptureRing (resampled.data(), static_cast<int> (resampled.size()));
}

} // namespace korvalin
