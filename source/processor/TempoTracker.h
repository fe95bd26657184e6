#pragma once

#include "AnalysisFrame.h"

namespace korvalin
{

/** Tempo and beat phase from the onset strength of each frame. */
class TempoTracker
{
public:
    void prepare (double frameRate);
    void setEnabled (bool shouldTrack) noexcept { enabled = shouldTrack; }

    /** Once per frame with the frame's onset strength. */
    void advance (float onsetStrength) noexcept;

    /** Writes hostSynced, bpm, beatPosition and beatPhase of the frame being built. */
    void fillFrameTiming (AnalysisFrame& frame, bool hostPositionValid, bool hostPlaying,
                          double hostBpm, double hostPpq) const noexcept;

private:
    bool enabled = true;
};

} // namespace korvalin
