#pragma once

#include "records/AnalysisFrame.h"

#include <cstdint>

namespace juce { class String; }

namespace korvalin
{

/** One band of a layout; the name is UTF-8, NUL-terminated, at most 15 bytes. */
struct BandRange
{
    float loHz = 0.0f;
    float hiHz = 0.0f;
    char name[16] {};
};

/** The band layout: only the first `count` entries are meaningful, the rest are carried along. */
struct BandConfig
{
    int32_t count = 0;
    BandRange bands[maxBands] {};
};

/** Six bands, Sub to Brilliance, entries 6..11 all zero. */
BandConfig makeDefaultBandConfig() noexcept;

/** "Sub", "Bass", "Low-Mid", "High-Mid", "Presence", "Brilliance"; index 0..5. */
const char* getDefaultBandName (int index) noexcept;

/** Stores a name, keeping at most 15 bytes and never splitting a UTF-8 character. */
void setBandName (BandRange& band, const char* utf8) noexcept;
void setBandName (BandRange& band, const juce::String& name);

/** The stored name as text; reads at most the 16 bytes even when none of them is NUL. */
juce::String getBandName (const BandRange& band);

} // namespace korvalin
