/*
 * Builds a band layout with edges equally spaced on a logarithmic axis and names its bands.
 */
#include "ui/spectrum/EvenBandLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvalin
{

BandConfig makeEvenBandLayout (int count) noexcept
{
    const auto c = std::clamp (count, 1, maxBands);
    auto config = makeDefaultBandConfig();
    config.count = c;

    for (int i = 0; i < c; ++i)
    {
        auto& band = config.bands[i];
        // Three bands get the edges 20, 200, 2000 and 20000 Hz. The end of band i has the same
        // exponent as the start of band i + 1, so neighbours meet without a gap.
        band.loHz = 20.0f * std::pow (1000.0f, static_cast<float> (i) / static_cast<float> (c));
        band.hiHz = 20.0f * std::pow (1000.0f, static_cast<float> (i + 1) / static_cast<float> (c));
        setLayoutBandName (band, i, c);
    }

    return config;
}

void setLayoutBandName (BandRange& band, int index, int count) noexcept
{
    if (count == 6)
    {
        setBandName (band, getDefaultBandName (index));
    }
    else
    {
        char name[16] {};
        std::snprintf (name, sizeof (name), "B%d", index + 1);
        setBandName (band, name);
    }
}

} // namespace korvalin
