/*
 * Bakes a line of bold text, together with its position, into a vector path, so painting is a
 * single gradient fill and the title cannot move without building a new object.
 */
#include "ui/look/GradientTitle.h"

#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

namespace korvalin
{

GradientTitle::GradientTitle (const juce::String& text, float fontHeight, float x, float baselineY)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (makeFont (fontHeight, FontWeight::Bold), text, x, baselineY);
    glyphs.createPath (outline);
}

void GradientTitle::paint (juce::Graphics& g) const
{
    if (outline.isEmpty())
        return;

    // Both gradient points share one y, so the colour changes only from left to right, and violet
    // and cyan land on the edges of the glyphs themselves.
    const auto bounds = outline.getBounds();
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::violet), bounds.getX(), bounds.getY(),
                                             juce::Colour (BrandColours::cyan), bounds.getRight(), bounds.getY(), false));
    g.fillPath (outline);
}

} // namespace korvalin
