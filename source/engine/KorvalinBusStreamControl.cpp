#include "KorvalinBus.h"

namespace korvalin
{

// The stream cannot be started yet: no bridge link exists in this build.
void KorvalinBus::startStream() {}

void KorvalinBus::stopStream()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    streamer.stop();
    streaming = false;
}

void KorvalinBus::run() {}

} // namespace korvalin
