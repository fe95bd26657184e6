/*
 * Draws a text from an image kept between calls, so glyphs are rendered anew only when the text,
 * its style, the box size or the pixel scale changes. The box plus a margin is rendered into a
 * transparent image, trimmed to its visible pixels and drawn back at the matching offset. One
 * object remembers one rendering, so alternating two texts on it would render at every call.
 */
#include "ui/look/CachedText.h"

#include "ui/look/EmbeddedFonts.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    /** The smallest part of an image that holds all of its pixels that are not fully transparent. */
    juce::Rectangle<int> getInkBounds (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // The start values lie outside the image, so the first visible pixel replaces all four;
        // right still at -1 means there was none.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (pixels.getPixelColour (x, y).getAlpha() != 0)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                }
            }
        }

        // The far edges are exclusive: a single pixel at (3, 5) gives the edges 3, 5, 4, 6 and a
        // size of 1 by 1.
        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }
}

void CachedText::draw (juce::Graphics& g, const juce::String& text, float fontHeight, int weight, juce::Colour colour,
                       juce::Rectangle<int> box, juce::Justification justification)
{
    const auto area = box.expanded (margin);

    if (box.isEmpty() || text.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // Only the box's size is compared, not its position, so text that merely moves reuses the
    // image.
    if (text != drawnText || ! juce::exactlyEqual (fontHeight, drawnFontHeight) || weight != drawnWeight
        || colour != drawnColour || box.getWidth() != drawnBox.getWidth() || box.getHeight() != drawnBox.getHeight()
        || justification != drawnJustification || ! juce::exactlyEqual (scale, drawnScale))
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (area.getWidth()) * scale),
                           juce::roundToInt (static_cast<float> (area.getHeight()) * scale), true);

        {
            // The inner scope ends this context before getInkBounds reads the pixels, so the
            // drawing is complete by then.
            juce::Graphics imageGraphics (image);
            imageGraphics.addTransform (juce::AffineTransform::scale (scale));
            imageGraphics.setFont (makeFont (fontHeight, weight));
            imageGraphics.setColour (colour);
            imageGraphics.drawText (text, box.withPosition (margin, margin), justification, false);
        }

        // Only the glyphs' pixels are kept: most of a box is empty, and copying empty pixels costs as much as
        // copying glyphs.
        ink = getInkBounds (image);
        inkImage = ink.isEmpty() ? juce::Image() : image.getClippedImage (ink);

        // Stored even when nothing visible was drawn, so a text of spaces is not rendered again at
        // each call.
        drawnText = text;
        drawnFontHeight = fontHeight;
        drawnWeight = weight;
        drawnColour = colour;
        drawnBox = box;
        drawnJustification = justification;
        drawnScale = scale;
    }

    if (! inkImage.isValid())
        return;

    // An image is drawn with the opacity of the current colour.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);

    if (juce::exactlyEqual (scale, 1.0f))
        g.drawImageAt (inkImage, area.getX() + ink.getX(), area.getY() + ink.getY());
    else
        g.drawImage (inkImage, ink.toFloat().transformedBy (juce::AffineTransform::scale (1.0f / scale))
                                   + area.getPosition().toFloat());
}

} // namespace korvalin
