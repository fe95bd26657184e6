#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvalin
{

/** In a saved tree about to become the parameters' state, every parameter value that is not a finite
    float (nan, inf, a number beyond the float range) becomes that parameter's default, so that nothing
    non-finite reaches the analysis or is saved again. Children are matched by their "id" as the
    parameter tree itself matches them; other values stay as written. */
void makeParameterValuesFinite (juce::ValueTree& savedTree, const juce::AudioProcessorValueTreeState& parameters);

} // namespace korvalin
