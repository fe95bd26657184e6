#include "platform/audio/AudioDeviceProbeMessages.h"

namespace
{

// Linked into the standalone program only. The framework's audio device manager probes the MIDI and
// audio devices as soon as the program's window is made, before the processor exists, so this runs
// when the program is loaded.
const bool deviceProbesSilenced = (korvalin::silenceAudioDeviceProbeMessages(), true);

} // namespace
