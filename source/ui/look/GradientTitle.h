#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvalin
{

/** A panel's fixed title: laid out into glyph outlines once, then filled violet to cyan on every paint. */
class GradientTitle
{
public:
    GradientTitle (const juce::String& text, float fontHeight, float x, float baselineY);

    void paint (juce::Graphics& g) const;

private:
    juce::Path outline;
};

} // namespace korvalin
