#pragma once

#include "records/AnalysisFrame.h"

namespace korvalin
{

/** Finds section boundaries as novelty peaks in the history of gated band values.

    Every few frames (about ten times a second) the gated band values become one row of a 64-row history;
    a checkerboard kernel over the self-similarity of eight recent rows gives a novelty value, and a value
    that rises above its recent statistics marks a boundary, at most one per 20 steps. Audio thread only.
*/
class NoveltyDetector
{
public:
    static constexpr int historyLength = 64;
    static constexpr int kernelSize = 8;
    static constexpr int statsLength = 40;
    static constexpr int holdOffSteps = 20;

    /** Clears the history and statistics; frameRate is the analysis frame rate. */
    void prepare (double frameRate);

    /** Reads bandCount and the gated band values; true when this frame is a boundary. */
    bool detectNovelty (const AnalysisFrame& frame) noexcept;

    int getFramesPerStep() const noexcept { return framesPerStep; }
    int getHistoryRows() const noexcept { return historyRows; }
    int getStepsSinceBoundary() const noexcept { return sinceBoundary; }
    float getKernel (int i, int j) const noexcept { return kernel[i][j]; }

    /** The most recent novelty value, 0 before the history is full. */
    float getLastNovelty() const noexcept { return lastNovelty; }

private:
    void appendRow (const AnalysisFrame& frame) noexcept;
    float computeNovelty() const noexcept;
    bool isBoundary (float novelty) const noexcept;
    void storeNovelty (float novelty) noexcept;

    float history[historyLength][maxBands] {};
    int historyRows = 0;
    float kernel[kernelSize][kernelSize] {};
    float noveltyStats[statsLength] {};
    int statsCount = 0;
    int statsPos = 0;
    int framesPerStep = 9;
    int stepCounter = 0;
    int sinceBoundary = 100;
    float lastNovelty = 0.0f;
};

} // namespace korvalin
