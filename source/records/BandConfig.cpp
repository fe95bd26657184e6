/*
 * Builds the default layout and moves band names into and out of their fixed 16-byte field. Both
 * setBandName forms end in the one taking raw UTF-8, which leaves at least one zero at the end.
 * getBandName doesn't depend on that zero.
 */
#include "records/BandConfig.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace korvalin
{

namespace
{
    constexpr const char* defaultBandNames[6] { "Sub", "Bass", "Low-Mid", "High-Mid", "Presence", "Brilliance" };
    // Band i runs from entry i to entry i + 1, so neighbours share an edge: band 1 covers 60 to
    // 250.
    constexpr float defaultEdges[7] { 20.0f, 60.0f, 250.0f, 500.0f, 2000.0f, 6000.0f, 20000.0f };

    bool isContinuationByte (char c) noexcept
    {
        return (static_cast<unsigned char> (c) & 0xc0u) == 0x80u;
    }
}

const char* getDefaultBandName (int index) noexcept
{
    return defaultBandNames[juce::jlimit (0, 5, index)];
}

BandConfig makeDefaultBandConfig() noexcept
{
    BandConfig config;
    config.count = 6;

    for (int i = 0; i < 6; ++i)
    {
        config.bands[i].loHz = defaultEdges[i];
        config.bands[i].hiHz = defaultEdges[i + 1];
        setBandName (config.bands[i], defaultBandNames[i]);
    }

    return config;
}

void setBandName (BandRange& band, const char* utf8) noexcept
{
    // Clearing the whole field first gives null an empty name and supplies the terminating zero
    // after the copy.
    std::memset (band.name, 0, sizeof (band.name));

    if (utf8 == nullptr)
        return;

    size_t length = std::strlen (utf8);

    // With 14 ASCII bytes and then a two-byte character, byte 15 is a continuation byte, so the
    // length drops to 14 and the whole character goes.
    if (length > 15)
    {
        length = 15;

        // Step back to the start of the character that the cut would split.
        while (length > 0 && isContinuationByte (utf8[length]))
            --length;
    }

    std::memcpy (band.name, utf8, length);
}

void setBandName (BandRange& band, const juce::String& name)
{
    setBandName (band, name.toRawUTF8());
}

juce::String getBandName (const BandRange& band)
{
    const auto* end = static_cast<const char*> (std::memchr (band.name, 0, sizeof (band.name)));
    const auto length = end != nullptr ? static_cast<int> (end - band.name) : static_cast<int> (sizeof (band.name));
    return juce::String::fromUTF8 (band.name, length);
}

} // namespace korvalin
