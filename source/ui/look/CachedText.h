#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvalin
{

/** One line of text in an embedded face, for a paint that draws the same text again and again: it is laid out
    and drawn into an image when text, face, colour, box or pixel scale change, and copied from that image
    otherwise. The copy costs a fraction of laying out and filling every glyph again. Message thread only. */
class CachedText
{
public:
    /** Draws the text on one line in the box, without an ellipsis, as Graphics::drawText would. */
    void draw (juce::Graphics& g, const juce::String& text, float fontHeight, int weight, juce::Colour colour,
               juce::Rectangle<int> box, juce::Justification justification);

private:
    // Glyphs may reach a little beyond the box; the image keeps them.
    static constexpr int margin = 4;

    juce::Image inkImage;        // the drawn pixels that are not fully transparent
    juce::Rectangle<int> ink;    // where they lie in the drawing, in physical pixels
    juce::String drawnText;
    float drawnFontHeight = 0.0f;
    int drawnWeight = 0;
    juce::Colour drawnColour;
    juce::Rectangle<int> drawnBox;
    juce::Justification drawnJustification { 0 };
    float drawnScale = 0.0f;
};

} // namespace korvalin
