#pragma once

#include "processor/analysis/AgcFollower.h"
#include "records/AnalysisFrame.h"

namespace korvalin
{

/** Classifies the music into sections (calm, building, sustained, falling, breakdown).

    The frame level is normalised by an adaptive follower; a fast and a slow average of it give the loudness
    and its trend, whose thresholds the reactivity moves. A new class must persist for about 0.3 s before it
    is reported. Also follows a section intensity, 0..1. Audio thread only.
*/
class SectionClassifier
{
public:
    /** Resets to CALM with intensity 0; frameRate is the analysis frame rate. */
    void prepare (double frameRate);

    /** How readily the louder classes are reached, 0..1. */
    void setReactivity (float newReactivity) noexcept { reactivity = newReactivity; }

    /** Reads silent, level, bandCount and the top band's gated value; writes section and sectionIntensity. */
    void classifySection (AnalysisFrame& frame) noexcept;

    int getDebounceFrames() const noexcept { return debounceFrames; }
    float getFastLevel() const noexcept { return fastLevel; }
    float getSlowLevel() const noexcept { return slowLevel; }
    float getIntensityFallCoef() const noexcept { return intensityFallCoef; }

    /** The class the thresholds give for a normalised level and trend at the current reactivity. */
    SectionState classify (float level, float trend) const noexcept;

private:
    void debounce (SectionState state) noexcept;

    float reactivity = 0.5f;
    double updateRate = 86.1328125;
    AgcFollower levelFollower;
    float fastLevelCoef = 0.0f;
    float slowLevelCoef = 0.0f;
    float fastLevel = 0.0f;
    float slowLevel = 0.0f;
    float intensity = 0.0f;
    float intensityRiseCoef = 0.0f;
    float intensityFallCoef = 0.0f;
    int debounceFrames = 25;
    int debounceCount = 0;
    SectionState currentSection = Calm;
    SectionState candidateSection = Calm;
};

} // namespace korvalin
