/*
 * Draws what the editor shows outside its child components. paint() lays down a cached background
 * image, then the tempo, section row and light strip from latestFrame and the swatch arrays, each
 * only if the clip touches it. The area methods give the clip for their paint method and must
 * enclose all it draws, or edges are cut off. The coordinates follow the rows that resized() sets
 * aside, and the same height formulas recur in the area and paint methods, so they have to change
 * together.
 */
#include "ui/editor/KorvalinSyncEditor.h"

#include "ui/editor/SectionAppearance.h"
#include "ui/editor/TempoCaption.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    // The same left margin that resized() gives its layout rectangle.
    constexpr float left = 18.0f;

    juce::Colour brand (std::uint32_t argb) { return juce::Colour (argb); }

    // Texts are drawn on one line, without an ellipsis, in boxes rounded to whole pixels.
    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box,
                   juce::Justification justification)
    {
        g.drawText (text, box.toNearestInt(), justification, false);
    }

    float clamp01 (float value) noexcept { return std::clamp (value, 0.0f, 1.0f); }
}

void KorvalinSyncEditor::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int content = std::max (width - 36, 0);

    // Comes first because the live areas blend translucent shapes over it; without a fresh
    // background, repeated paints would build up on each other.
    paintBackground (g);

    // A refresh repaints only what changed, so most paints cover a part of the editor. Each area is drawn under
    // a clip of its own: every shape filled under a clip of several rectangles is first cut against all of them.
    const auto paintArea = [&g] (juce::Rectangle<int> area, auto&& paintIt)
    {
        if (! g.clipRegionIntersects (area))
            return;

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        paintIt();
    };

    paintArea (tempoArea(), [&] { paintTempo (g, width, height); });
    paintArea (sectionRowArea(), [&] { paintSectionRow (g, height, content); });
    paintArea (lightStripArea(), [&] { paintLightStrip (g, height, content); });
}

// The cached image is keyed on pixel size, scale and the spectrum view's bounds. What
// paintStaticChrome() draws must depend on nothing else, or the image goes stale.
void KorvalinSyncEditor::paintBackground (juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The image holds physical pixels: 680 by 560 at a scale of 1.5 makes 1020 by 840.
    const auto imageWidth = juce::roundToInt (static_cast<float> (width) * scale);
    const auto imageHeight = juce::roundToInt (static_cast<float> (height) * scale);

    if (imageWidth < 1 || imageHeight < 1)
        return;

    // The gradient over the whole window costs more than all the rest; it is drawn once per size and scale.
    if (backgroundImage.getWidth() != imageWidth || backgroundImage.getHeight() != imageHeight
        || ! juce::approximatelyEqual (backgroundScale, scale) || backgroundAnalyzerBounds != analyzer.getBounds())
    {
        // The image is not cleared, since the gradient fills every pixel of it, and it needs no
        // alpha because the editor is opaque.
        backgroundImage = juce::Image (juce::Image::RGB, imageWidth, imageHeight, false);
        backgroundScale = scale;
        backgroundAnalyzerBounds = analyzer.getBounds();
        juce::Graphics imageGraphics (backgroundImage);
        // With this transform the static drawing can go on using the editor's logical coordinates.
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintStaticChrome (imageGraphics, width, height, std::max (width - 36, 0));
    }

    // At other scales the image is fitted to the logical bounds in one piece. The strips below use
    // one rectangle as both source and destination, which holds only when an image pixel equals a
    // logical one.
    if (! juce::approximatelyEqual (scale, 1.0f))
    {
        g.drawImage (backgroundImage, getLocalBounds().toFloat());
        return;
    }

    // An image is drawn through a mask of its whole size, cut against each rectangle of the clip. A refresh
    // repaints a few small areas far apart, so the image is drawn in strips, each masked on its own.
    constexpr int stripHeight = 32;

    for (int top = 0; top < height; top += stripHeight)
    {
        // A height of 560 gives 18 strips, the last starting at 544 and only 16 px tall.
        const juce::Rectangle<int> strip (0, top, width, std::min (stripHeight, height - top));

        if (g.clipRegionIntersects (strip))
            g.drawImage (backgroundImage, strip.getX(), strip.getY(), strip.getWidth(), strip.getHeight(),
                         strip.getX(), strip.getY(), strip.getWidth(), strip.getHeight());
    }
}

void KorvalinSyncEditor::paintStaticChrome (juce::Graphics& g, int width, int height, int content) const
{
    g.setGradientFill (juce::ColourGradient (brand (BrandColours::backgroundTint), 0.0f, 0.0f,
                                             brand (BrandColours::windowBackground),
                                             static_cast<float> (width), static_cast<float> (height), false));
    g.fillRect (0, 0, width, height);

    gradientTitle.paint (g);

    // A full header of 72 px leaves the subtitle a 14 px box, from y 46 to 60.
    const int headerHeight = std::min (height, 72);

    g.setColour (brand (BrandColours::dimText));
    g.setFont (makeFont (10.0f, Bold));
    drawText (g, "REAL-TIME SPECTRUM  ->  HUE ENTERTAINMENT",
              { left, 46.0f, static_cast<float> (content), static_cast<float> (std::max (headerHeight - 58, 0)) },
              juce::Justification::topLeft);

    // The strip is 34 px tall once the window reaches a height of 150, and shrinks to 0 below
    // that. Its first 12 px hold this caption; paintLightStrip() starts its swatches under them.
    const int stripHeight = std::max (std::min (std::max (height - 106, 0), 44) - 10, 0);

    g.setColour (brand (BrandColours::dimText));
    g.setFont (makeFont (9.0f, Bold));
    drawText (g, "LIGHT OUTPUT", { left, 111.0f, static_cast<float> (content), static_cast<float> (std::min (stripHeight, 12)) },
              juce::Justification::topLeft);

    // The spectrum view's panel and grid, which it would otherwise draw over this on every paint.
    juce::Graphics::ScopedSaveState saved (g);
    // The origin moves first, so that both the clip and the view's own drawing are in the view's
    // local coordinates.
    g.setOrigin (analyzer.getPosition());
    g.reduceClipRegion (analyzer.getLocalBounds());
    analyzer.paintStaticLayer (g);
}

namespace
{
    // The tempo box of the header: the text, its caption and the beat dot.
    juce::Rectangle<float> tempoBox (int width, int height) noexcept
    {
        // For a 680 by 560 window the box is x 544 to 666 and y 12 to 60, ending 14 px short of
        // the right edge.
        const int tempoWidth = std::min (width, 150);
        return { static_cast<float> (width - tempoWidth + 14), 12.0f, static_cast<float> (std::max (tempoWidth - 28, 0)),
                 static_cast<float> (std::max (std::min (height, 72) - 24, 0)) };
    }
}

// Negative trims widen the box. At 680 by 560 the result spans x 543 to 671 and y 11 to 75.
juce::Rectangle<int> KorvalinSyncEditor::tempoArea() const noexcept
{
    const auto tempo = tempoBox (getWidth(), getHeight());

    // The caption's box reaches 14 px below the tempo box; the dot's glow 4 px beyond its right end.
    return tempo.withHeight (tempo.getHeight() + 14.0f).withTrimmedLeft (-1.0f).withTrimmedRight (-5.0f)
               .expanded (0.0f, 1.0f).getSmallestIntegerContainer();
}

juce::Rectangle<int> KorvalinSyncEditor::sectionRowArea() const noexcept
{
    const int content = std::max (getWidth() - 36, 0);
    const int rowHeight = std::max (std::min (std::max (getHeight() - 72, 0), 34) - 8, 0);
    // The 124 px kept free on the right are the effect box's 116 and a gap of 8. At width 680 that
    // leaves 520 by 26, plus 1 px all round for soft edges.
    return juce::Rectangle<int> (18, 76, content - std::min (content, 124), rowHeight).expanded (1);
}

juce::Rectangle<int> KorvalinSyncEditor::lightStripArea() const noexcept
{
    // The swatches' glow reaches 2 px beyond the strip.
    const int content = std::max (getWidth() - 36, 0);
    const int stripHeight = std::max (std::min (std::max (getHeight() - 106, 0), 44) - 10, 0);
    // With full height this ends at y 147: the swatches stop at 145 and their glow adds 2.
    return { 16, 111, content + 4, stripHeight + 2 };
}

void KorvalinSyncEditor::paintTempo (juce::Graphics& g, int width, int height)
{
    const auto tempo = tempoBox (width, height);
    const bool playing = latestFrame.hostSynced;
    // Squaring makes the flash drop quickly after the beat: phase 0 gives 1, phase 0.5 gives 0.25
    // and phase 1 gives 0. Without host sync the dot stays at rest.
    const float pulse = playing ? (1.0f - latestFrame.beatPhase) * (1.0f - latestFrame.beatPhase) : 0.0f;
    const juce::Rectangle<float> dot (tempo.getRight() - 19.0f, tempo.getY() + tempo.getHeight() / 2.0f - 9.0f,
                                      18.0f, 18.0f);

    // Alpha runs from 0.2 to 0.75 and the diameter from 18 to 26. Moving the corner by 4 while the
    // size grows by 8 keeps the glow centred on the dot.
    g.setColour (brand (BrandColours::cyan).withAlpha (0.2f + 0.55f * pulse));
    g.fillEllipse (dot.getX() - 4.0f * pulse, dot.getY() - 4.0f * pulse, 18.0f + 8.0f * pulse, 18.0f + 8.0f * pulse);

    g.setColour (playing ? brand (BrandColours::cyan) : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x66)));
    g.drawEllipse (dot, 1.5f);

    // The 26 px taken off the right keep the text clear of the dot: in a 122 px box the text ends
    // at x 640 and the dot starts at 647.
    const juce::Rectangle<float> tempoText (tempo.getX(), 12.0f, std::max (tempo.getWidth() - 26.0f, 0.0f),
                                            tempo.getHeight());
    tempoValueText.draw (g, juce::String (latestFrame.bpm, 1), 18.0f, Bold, brand (BrandColours::text),
                         tempoText.toNearestInt(), juce::Justification::centredRight);
    // The same box moved down from 12 to 26; as both texts are centred vertically, the caption
    // sits 14 px below the number.
    tempoCaptionText.draw (g, tempoCaption (playing), 9.0f, Bold, brand (BrandColours::dimText),
                           tempoText.withY (26.0f).toNearestInt(), juce::Justification::centredRight);
}

// The marker needs the auto-strobe option on, sound present, a Building or Sustained section, and
// an intensity at or above the threshold. A missing threshold parameter counts as 0.8; a missing
// option hides the marker.
bool KorvalinSyncEditor::isStrobeMarkerShown() const noexcept
{
    const float threshold = strobeThresholdValue != nullptr ? strobeThresholdValue->load() : 0.8f;

    return autoStrobeValue != nullptr && autoStrobeValue->load() > 0.5f
        && ! latestFrame.silent
        && (latestFrame.section == Building || latestFrame.section == Sustained)
        && latestFrame.sectionIntensity >= threshold;
}

void KorvalinSyncEditor::paintSectionRow (juce::Graphics& g, int height, int content)
{
    const auto rowHeight = static_cast<float> (std::max (std::min (std::max (height - 72, 0), 34) - 8, 0));
    constexpr float top = 76.0f;
    // x and free move together: whatever is placed adds its width to one and takes it from the
    // other, so x + free stays at the row's right end. Each width is limited by free, so a narrow
    // window squeezes the parts instead of overlapping them.
    float free = static_cast<float> (content - std::min (content, 124));
    float x = left;

    const auto sectionColourValue = juce::Colour (sectionColour (latestFrame.section));
    const float pillWidth = std::min (free, 120.0f);
    g.setColour (sectionColourValue.withAlpha (static_cast<juce::uint8> (0x2e)));
    g.fillRoundedRectangle (left, top, pillWidth, rowHeight, 12.0f);
    g.setColour (sectionColourValue);
    // The half-pixel inset puts the 1 px outline on whole pixels inside the pill.
    g.drawRoundedRectangle (left + 0.5f, top + 0.5f, std::max (pillWidth - 1.0f, 0.0f),
                            std::max (rowHeight - 1.0f, 0.0f), 12.0f, 1.0f);
    sectionNameText.draw (g, sectionName (latestFrame.section), 11.0f, Bold,
                          juce::Colour (sectionCaptionColour (latestFrame.section)),
                          juce::Rectangle<float> (left, top, pillWidth, rowHeight).toNearestInt(), juce::Justification::centred);
    x += pillWidth;
    free -= pillWidth;

    if (isStrobeMarkerShown())
    {
        const float gap = std::min (free, 8.0f);
        const float markerWidth = std::min (free - gap, 74.0f);
        const juce::Rectangle<float> marker (x + gap, top, markerWidth, rowHeight);
        const auto pink = brand (BrandColours::pink);

        g.setColour (pink.withAlpha (0.22f));
        g.fillRoundedRectangle (marker, 12.0f);
        g.setColour (pink);
        g.drawRoundedRectangle (x + gap + 0.5f, top + 0.5f, std::max (markerWidth - 1.0f, 0.0f),
                                std::max (rowHeight - 1.0f, 0.0f), 12.0f, 1.0f);
        strobeText.draw (g, "STROBE", 10.0f, Bold, pink, marker.toNearestInt(), juce::Justification::centred);
        x += gap + markerWidth;
        free -= gap + markerWidth;
    }

    // At width 680 the bar runs from x 152 to 538; with the strobe marker shown it starts at 234
    // and still ends at 538.
    const juce::Rectangle<float> bar (x + 14.0f, top + (rowHeight - 6.0f) / 2.0f, std::max (free - 14.0f, 0.0f), 6.0f);
    g.setColour (juce::Colour (0x22ffffffu));
    g.fillRoundedRectangle (bar, 3.0f);

    // Clamped so that an intensity above 1 cannot run past the bar. An intensity of 0.5 fills 193
    // of 386 px.
    const float filled = clamp01 (latestFrame.sectionIntensity) * bar.getWidth();

    // An empty fill is skipped, as its gradient would start and end at the same point.
    if (filled > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (brand (BrandColours::violet), bar.getX(), bar.getY(),
                                                 brand (BrandColours::cyan), bar.getX() + filled, bar.getY(), false));
        g.fillRoundedRectangle (bar.withWidth (filled), 3.0f);
    }

    if (latestFrame.sectionBoundary)
    {
        // A half-transparent white over the whole bar, whatever its fill, marks a frame that
        // carries a section boundary.
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
        g.fillRoundedRectangle (bar, 3.0f);
    }
}

void KorvalinSyncEditor::paintLightStrip (juce::Graphics& g, int height, int content) const
{
    const int stripHeight = std::max (std::min (std::max (height - 106, 0), 44) - 10, 0);
    const int captionHeight = std::min (stripHeight, 12);
    constexpr int top = 111;
    const auto contentWidth = static_cast<float> (content);

    const juce::Rectangle<float> row (left, static_cast<float> (top + captionHeight), contentWidth,
                                      static_cast<float> (stripHeight - captionHeight));

    // Returning here also keeps the division by the swatch count below from meeting zero.
    if (lightCount < 1)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x80)));
        g.setFont (makeFont (10.0f, Regular));
        drawText (g, "connect a bridge (Setup) to map channels", row, juce::Justification::centredLeft);
        return;
    }

    // Limits the loop to the size of the swatch arrays.
    const int count = std::min (lightCount, maxChannels);
    // There is one 5 px gap fewer than there are swatches: eight in 644 px are (644 - 35) / 8 =
    // 76.125 px wide, and the last ends exactly at the right margin.
    const float swatchWidth = (contentWidth - 5.0f * static_cast<float> (count - 1)) / static_cast<float> (count);

    for (int i = 0; i < count; ++i)
    {
        const juce::Rectangle<float> swatch (left + static_cast<float> (i) * (swatchWidth + 5.0f), row.getY(),
                                             swatchWidth, row.getHeight());
        const auto colour = juce::Colour (swatchColours[i]);

        // The dark base goes down first so that a dim light reads as dark instead of letting the
        // background gradient through.
        g.setColour (juce::Colour (0xff0c0c16u));
        g.fillRoundedRectangle (swatch, 4.0f);
        // The glow reaches 2 px out on each side, which leaves 1 px between neighbours in a 5 px
        // gap.
        g.setColour (colour.withAlpha (0.25f * swatchLevels[i]));
        g.fillRoundedRectangle (swatch.getX() - 2.0f, swatch.getY() - 2.0f, std::max (swatchWidth + 4.0f, 0.0f),
                                std::max (row.getHeight() + 4.0f, 0.0f), 6.0f);
        // Level 0 still leaves a tint of 0.15 so the channel's colour can be seen, and level 1
        // gives full opacity. Levels have to stay within 0 to 1 for the alpha to be valid.
        g.setColour (colour.withAlpha (0.85f * swatchLevels[i] + 0.15f));
        g.fillRoundedRectangle (swatch, 4.0f);
    }
}

} // namespace korvalin
