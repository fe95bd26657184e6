#pragma once

#include <cstdint>

namespace korvalin
{

/** One band of one analysis frame. */
struct BandValues
{
    float raw = 0.0f;    // band RMS times the band's gain parameter
    float gated = 0.0f;  // smoothed level after the band's gate, 0..1
    float level = 0.0f;  // smoothed, normalised level, 0..1
    float hit = 0.0f;    // hit envelope while gated > 0, else 0
};

/** Shape of the music; values outside the range read as Calm. */
enum SectionState : int32_t
{
    Calm = 0,
    Building = 1,
    Sustained = 2,
    Falling = 3,
    Breakdown = 4
};

constexpr int maxBands = 12;
constexpr int spectrumBandCount = 96;

/** One analysis result per 512 input samples. Plain and fixed-size so it can be copied between threads. */
struct AnalysisFrame
{
    int32_t frameIndex = 0;
    double bpm = 120.0;
    double beatPosition = 0.0;
    float beatPhase = 0.0f;
    bool hostSynced = false;
    int32_t bandCount = 6;
    BandValues bands[maxBands] {};
    float spectrum[spectrumBandCount] {};
    float level = 0.0f;
    float crest = 1.0f;
    float totalFlux = 0.0f;
    float dropFlash = 0.0f;
    float dynamicsRatio = 1.0f;
    float hitDensity = 0.0f;
    bool silent = false;
    bool transient = false;
    SectionState section = Calm;
    float sectionIntensity = 0.0f;
    bool sectionBoundary = false;
};

/** The default frame that every analysis frame is built on. */
inline AnalysisFrame initAnalysisFrame() noexcept { return AnalysisFrame {}; }

} // namespace korvalin
