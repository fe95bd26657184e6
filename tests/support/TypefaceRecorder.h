#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace korvalin::test
{

/** Draws into an image like the software renderer and notes the typeface of every run of glyphs drawn. */
class TypefaceRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TypefaceRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyphs (juce::Span<const juce::uint16> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override
    {
        if (! glyphs.empty())
            typefaces.push_back (getFont().getTypefacePtr());

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphs, positions, transform);
    }

    std::vector<juce::Typeface::Ptr> typefaces;
};

} // namespace korvalin::test
