#include "SystemAudioCapture.h"

#include <algorithm>

namespace korvalin
{

// No capture backend exists yet, so starting reports failure and the switch stays off.
bool SystemAudioCapture::start (double) { return false; }

void SystemAudioCapture::stop() {}

void SystemAudioCapture::popSamples (float* destination, int count) noexcept
{
    std::fill (destination, destination + count, 0.0f);
}

} // namespace korvalin
