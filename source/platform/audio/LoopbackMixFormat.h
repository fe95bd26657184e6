#pragma once

namespace korvalin
{

/** The sample layout in which the default output device hands over its mix for recording. */
struct LoopbackMixFormat
{
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
    double sampleRate = 48000.0;
};

/** One block of recorded frames, interleaved; `silent` blocks carry no usable data. */
struct LoopbackPacket
{
    const void* data = nullptr;
    int frames = 0;
    bool silent = false;
};

} // namespace korvalin
