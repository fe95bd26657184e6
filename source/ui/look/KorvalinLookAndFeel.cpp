/*
 * Adapts the stock dark look to the brand colours and the embedded typefaces. The constructor sets
 * colours that inherited and overridden drawing code looks up later, while the font overrides
 * decide the face and size for each kind of control. For tooltips, getTooltipBounds measures and
 * drawTooltip paints through the same layout helper, so the window size and the wrapped text
 * agree.
 */
#include "ui/look/KorvalinLookAndFeel.h"

#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

#include <algorithm>

namespace korvalin
{

namespace
{
    // The framework's tooltip layout, in the embedded bold face.
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
    {
        // Longer text wraps at this width. Measuring and drawing must use the same value, or the
        // text would break into other lines than the box was sized for.
        constexpr float maxTooltipWidth = 400.0f;

        juce::AttributedString string;
        string.setJustification (juce::Justification::centred);
        string.append (text, makeFont (13.0f, Bold), colour);

        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (string, maxTooltipWidth);
        return layout;
    }
} // namespace

KorvalinLookAndFeel::KorvalinLookAndFeel()
{
    setDefaultSansSerifTypeface (getEmbeddedTypeface (Regular));

    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (BrandColours::windowBackground));
    setColour (juce::Label::textColourId, juce::Colour (BrandColours::text));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (BrandColours::text));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::Slider::thumbColourId, juce::Colour (BrandColours::cyan));
    setColour (juce::Slider::trackColourId, juce::Colour (BrandColours::violet));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0x22ffffffu));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (BrandColours::panel));
}

// Looks only at the style name and ignores the family, so a font of any name is answered with an
// embedded face. A style such as "SemiBold" counts as Bold, and one with neither word, such as
// "Italic", gets Regular.
juce::Typeface::Ptr KorvalinLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto style = font.getTypefaceStyle();

    if (style.containsIgnoreCase ("Bold"))
        return getEmbeddedTypeface (Bold);

    if (style.containsIgnoreCase ("Medium"))
        return getEmbeddedTypeface (Medium);

    return getEmbeddedTypeface (Regular);
}

juce::Font KorvalinLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (13.0f, Bold);
}

juce::Font KorvalinLookAndFeel::getPopupMenuFont()
{
    return makeFont (14.0f, Regular);
}

juce::Font KorvalinLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (13.0f, Medium);
}

juce::Font KorvalinLookAndFeel::getLabelFont (juce::Label& label)
{
    // Keeps only the height of the label's own font; a label set to another weight still comes out
    // in Regular under this look.
    return makeFont (label.getFont().getHeight(), Regular);
}

void KorvalinLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The drawing below assumes a horizontal track with one thumb, so every other style goes to
    // the base class.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
        return;
    }

    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    const auto p = sliderPos;
    const auto left = static_cast<float> (x);
    const auto trackWidth = static_cast<float> (width);

    g.setColour (juce::Colour (0x22ffffffu));
    g.fillRoundedRectangle (left, cy - 2.0f, trackWidth, 4.0f, 2.0f);

    // The gradient ends at the thumb, not at the end of the track, so the filled part runs through
    // the whole violet to cyan range at whatever value the slider has.
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::violet), left, cy - 2.0f,
                                             juce::Colour (BrandColours::cyan), p, cy - 2.0f, false));
    g.fillRoundedRectangle (left, cy - 2.0f, p - left, 4.0f, 2.0f);

    // The thumb is painted from back to front: a halo of radius 10 at about a quarter opacity, a
    // solid disc of radius 7, then a thin ring of radius 5. Another order would cover the ring or
    // the disc.
    g.setColour (juce::Colour (BrandColours::cyan).withAlpha (static_cast<juce::uint8> (0x40)));
    g.fillEllipse (p - 10.0f, cy - 10.0f, 20.0f, 20.0f);

    g.setColour (juce::Colour (BrandColours::cyan));
    g.fillEllipse (p - 7.0f, cy - 7.0f, 14.0f, 14.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.drawEllipse (p - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.2f);
}

void KorvalinLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The text grows with the button up to 15: a height of 16 gives a font size of 12 and a tick
    // box of 13.2, while any height from 20 up gives 15 and 16.5.
    const auto fontSize = std::min (15.0f, static_cast<float> (button.getHeight()) * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, (static_cast<float> (button.getHeight()) - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (makeFont (fontSize, Regular));

    // Opacity modifies the current colour, so it has to follow setColour, which would otherwise
    // replace it.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts clear of the tick box: with a box of 13.2 that begins at x = 4 and ends at
    // 17.2, the text begins at 13 + 10 = 23.
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

juce::Rectangle<int> KorvalinLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The padding comes to 7 pixels at the left and right and 3 above and below the measured text.
    const auto w = static_cast<int> (layout.getWidth() + 14.0f);
    const auto h = static_cast<int> (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the parent area. With a width of 100 and the pointer at
    // x = 900 in an area from 0 to 1000, the left edge is 900 - 112 = 788, which leaves a gap of
    // 12 beside the pointer. The final constraint moves a tip that would still stick out back
    // inside.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void KorvalinLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (static_cast<float> (width), static_cast<float> (height));
    constexpr float cornerSize = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // A one pixel stroke is centred on its path, so the half pixel inset keeps all of it inside
    // the window instead of clipping its outer half.
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), cornerSize, 1.0f);

    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

} // namespace korvalin
