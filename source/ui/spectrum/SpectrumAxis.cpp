/*
 * Places the plot inside the view and converts between frequency and x position, each conversion
 * undoing the other within the plot and clamping outside it.
 */
#include "ui/spectrum/SpectrumAxis.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    constexpr float lowestHz = 20.0f;
    constexpr float highestHz = 20000.0f;
    constexpr float axisRatio = highestHz / lowestHz;
}

juce::Rectangle<float> getSpectrumPlotArea (int width, int height) noexcept
{
    return { 16.0f, 38.0f, static_cast<float> (std::max (width - 32, 0)), static_cast<float> (std::max (height - 72, 0)) };
}

float frequencyToPlotX (float frequencyHz, juce::Rectangle<float> plot) noexcept
{
    const auto f = std::clamp (frequencyHz, lowestHz, highestHz);
    // Equal ratios take equal widths: 200 Hz is one of the axis's three decades up, so it lies a
    // third of the way across.
    return plot.getX() + plot.getWidth() * std::log (f / lowestHz) / std::log (axisRatio);
}

float plotXToFrequency (float x, juce::Rectangle<float> plot) noexcept
{
    // A plot without width maps every position to its left end rather than dividing by zero.
    const auto t = plot.getWidth() > 0.0f ? std::clamp ((x - plot.getX()) / plot.getWidth(), 0.0f, 1.0f) : 0.0f;
    return lowestHz * std::pow (axisRatio, t);
}

} // namespace korvalin
