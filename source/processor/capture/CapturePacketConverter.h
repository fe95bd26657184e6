#pragma once

#include "platform/audio/LoopbackMixFormat.h"

#include <vector>

namespace korvalin
{

class CaptureRing;

/** Turns the capture device's interleaved packets into mono samples at the target rate.

    Lives on the capture thread. The resampler's position and the last input sample carry over from
    one packet to the next, so that consecutive packets join without a gap.
*/
class CapturePacketConverter
{
public:
    /** Takes the device's format for a new session and restarts the resampler. */
    void beginSession (const LoopbackMixFormat& deviceFormat, double targetRate);

    /** Mixes one packet of `frames` interleaved frames down to mono, resamples it and writes it to the ring.
        Silent packets, packets without data and formats that cannot be read all deliver zeros. */
    void pushInterleaved (const void* data, int frames, bool silent, CaptureRing& ring);

    /** Resamples `count` mono samples at the device rate and writes them to the ring. */
    void resampleIntoRing (const float* mono, int count, CaptureRing& ring);

    double getRateRatio() const noexcept { return rateRatio; }

private:
    /** Writes every frame's mono sample; false, writing nothing, for a layout it cannot read. */
    bool mixDown (const void* data, int frames);

    LoopbackMixFormat format;
    int channels = 2;
    double rateRatio = 1.0;
    double resamplePos = 0.0;
    float lastSample = 0.0f;

    std::vector<float> monoBuffer;
    std::vector<float> resampled;
};

} // namespace korvalin
