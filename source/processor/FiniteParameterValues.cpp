/*
 * Repairs a saved parameter tree in place, visiting only its direct children and recording no undo
 * step.
 */
#include "processor/FiniteParameterValues.h"

#include <cmath>
#include <limits>

namespace korvalin
{

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    bool isFiniteFloat (const juce::var& value)
    {
        const auto number = static_cast<double> (value);
        // The range is tested before any narrowing: 1e39 is finite as a double but exceeds the
        // float limit of about 3.4e38.
        return std::isfinite (number) && std::abs (number) <= static_cast<double> (std::numeric_limits<float>::max());
    }
}

void makeParameterValuesFinite (juce::ValueTree& savedTree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : savedTree)
    {
        if (! child.hasProperty (valueProperty) || isFiniteFloat (child.getProperty (valueProperty)))
            continue;

        // The default is held normalised from 0 to 1 while the tree stores real units, hence the
        // conversion. A child whose id matches no parameter is left alone.
        if (const auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())), nullptr);
    }
}

} // namespace korvalin
