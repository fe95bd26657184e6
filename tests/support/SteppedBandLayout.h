#pragma once

#include "records/BandConfig.h"

namespace korvalin::test
{

/** A layout of `count` bands 100 Hz wide from 20 Hz up, named B1, B2, ... */
inline BandConfig makeSteppedBandLayout (int count)
{
    BandConfig layout;
    layout.count = count;

    for (int i = 0; i < count; ++i)
    {
        layout.bands[i].loHz = 20.0f + 100.0f * static_cast<float> (i);
        layout.bands[i].hiHz = 120.0f + 100.0f * static_cast<float> (i);
        setBandName (layout.bands[i], juce::String ("B") + juce::String (i + 1));
    }

    return layout;
}

} // namespace korvalin::test
