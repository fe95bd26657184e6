#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvalin
{

/** The spectrum view's plot inside a view of width x height: x 16, y 38, width max(width - 32, 0) and height
    max(height - 72, 0), leaving room for the header above and the frequency labels below. */
juce::Rectangle<float> getSpectrumPlotArea (int width, int height) noexcept;

/** Position of a frequency on the plot's logarithmic 20 Hz..20 kHz axis; frequencies outside are clamped. */
float frequencyToPlotX (float frequencyHz, juce::Rectangle<float> plot) noexcept;

/** The frequency at an x position of the plot, 20 Hz at or left of the plot and 20 kHz at or right of it. */
float plotXToFrequency (float x, juce::Rectangle<float> plot) noexcept;

} // namespace korvalin
