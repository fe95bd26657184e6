#pragma once

#include "AnalysisFrame.h"

namespace korvalin
{

/** Classifies the music into sections (calm, building, sustained, falling, breakdown). */
class SectionClassifier
{
public:
    void prepare (double frameRate);
    void setReactivity (float newReactivity) noexcept { reactivity = newReactivity; }

    /** Reads silent, level, bandCount and the top band's gated value; writes section and sectionIntensity. */
    void classifySection (AnalysisFrame& frame) noexcept;

private:
    float reactivity = 0.5f;
};

} // namespace korvalin
