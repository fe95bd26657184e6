#pragma once

namespace korvalin
{

/** The caption under the editor's tempo: whether the host's transport drives the beat. */
inline const char* tempoCaption (bool hostSynced) noexcept
{
    return hostSynced ? "BPM | PLAYING" : "BPM | STOPPED";
}

} // namespace korvalin
