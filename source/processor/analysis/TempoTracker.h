#pragma once

#include "records/AnalysisFrame.h"

namespace korvalin
{

/** Tempo and beat phase from the onset strength of each frame.

    Keeps an onset envelope, estimates the tempo every few frames by autocorrelation and a comb over
    70..180 BPM with a preference for 120 BPM, takes the median of the last twelve accepted estimates and
    pulls a free-running beat phase toward the onsets. Audio thread only; nothing allocates after prepare.
*/
class TempoTracker
{
public:
    static constexpr int ringSize = 1024;
    static constexpr int acfSize = 384;
    static constexpr int historySize = 12;
    static constexpr int slowestBpm = 70;
    static constexpr int fastestBpm = 180;

    /** Resets the tracker to 120 BPM with an empty history; frameRate is the analysis frame rate. */
    void prepare (double frameRate);
    void setEnabled (bool shouldTrack) noexcept { enabled = shouldTrack; }

    /** Once per frame with the frame's onset strength; runs an estimate when one is due. */
    void advance (float onsetStrength) noexcept;

    /** Writes hostSynced, bpm, beatPosition and beatPhase of the frame being built. While the host plays
        the frame carries the host's tempo and position; the tracker's own state is never touched by them. */
    void fillFrameTiming (AnalysisFrame& frame, bool hostPositionValid, bool hostPlaying,
                          double hostBpm, double hostPpq) const noexcept;

    double getFrameRate() const noexcept { return frameRate; }
    int getMinLag() const noexcept { return minLag; }
    int getMaxLag() const noexcept { return maxLag; }
    int getWindow() const noexcept { return window; }
    int getUpdateEvery() const noexcept { return updateEvery; }
    double getPeriod() const noexcept { return period; }
    double getPhase() const noexcept { return phase; }
    double getBeats() const noexcept { return beats; }
    int getAcceptedCount() const noexcept { return bpmHistoryCount; }
    int getOnsetCount() const noexcept { return onsetCount; }

    /** The tracker's own tempo in BPM. */
    double getBpm() const noexcept;

private:
    static constexpr int bpmCount = fastestBpm - slowestBpm + 1;

    void estimateTempo() noexcept;
    void unwrapOnsets (float* envelope) const noexcept;
    static double comb (const float* envelope, double lag, int offsets, int beatCount) noexcept;
    void fitPhase (const float* envelope) noexcept;

    double frameRate = 86.1328125;
    int minLag = 29;
    int maxLag = 74;
    int window = 430;
    int updateEvery = 14;
    float meanCoef = 0.0f;

    float onsetMean = 0.0f;
    float onsetPrev1 = 0.0f;
    float onsetPrev2 = 0.0f;
    float onsetRing[ringSize] {};
    int onsetPos = 0;
    int onsetCount = 0;
    int updateCounter = 0;

    float acf[acfSize] {};

    // Per searched tempo, fixed by the frame rate: its preference, its lag in frames, and that lag
    // rounded (0 where the lag lies outside the searched lags).
    double bpmPrior[bpmCount] {};
    double bpmLag[bpmCount] {};
    int bpmRoundedLag[bpmCount] {};

    double bpmHistory[historySize] {};
    int bpmHistoryPos = 0;
    int bpmHistoryCount = 0;

    double period = 43.06640625;
    double phase = 0.0;
    double beats = 0.0;
    bool enabled = true;
};

} // namespace korvalin
