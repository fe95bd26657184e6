#pragma once

#include "AnalysisFrame.h"

namespace korvalin
{

/** Finds section boundaries as novelty peaks in the history of band levels. */
class NoveltyDetector
{
public:
    void prepare (double frameRate);

    /** Reads bandCount and the gated band values; true when this frame is a boundary. */
    bool detectNovelty (const AnalysisFrame& frame) noexcept;
};

} // namespace korvalin
