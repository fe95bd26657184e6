/*
 * Gives the interface its embedded typefaces, brand colours and horizontal slider. The constructor
 * fills the colour table that stock drawing looks up by ID, the font overrides choose size and
 * weight per control through makeFont(), and drawLinearSlider() replaces one slider style while
 * passing the others to LookAndFeel_V4.
 */
#include "ui/KorvalinLookAndFeel.h"

#include "ui/BrandColours.h"
#include "ui/EmbeddedFonts.h"

namespace korvalin
{

KorvalinLookAndFeel::KorvalinLookAndFeel()
{
    setDefaultSansSerifTypeface (getEmbeddedTypeface (Regular));

    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (BrandColours::windowBackground));
    setColour (juce::Label::textColourId, juce::Colour (BrandColours::text));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (BrandColours::text));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    // The horizontal style below uses its own colours, so the thumb, track and background IDs
    // matter only for styles handed on to the base class.
    setColour (juce::Slider::thumbColourId, juce::Colour (BrandColours::cyan));
    setColour (juce::Slider::trackColourId, juce::Colour (BrandColours::violet));
    setColour (juce::Slider::backgroundColourId, juce::Colour (0x22ffffffu));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (BrandColours::panel));
}

juce::Typeface::Ptr KorvalinLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto style = font.getTypefaceStyle();

    // The family name plays no part. Bold is tested first and as a substring, so "SemiBold" and
    // "Bold Italic" both give Bold, while a plain "Italic" ends at Regular.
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

// Keeps the height of the label's own font but not its weight: a 10 px bold font comes back as 10
// px Regular.
juce::Font KorvalinLookAndFeel::getLabelFont (juce::Label& label)
{
    return makeFont (label.getFont().getHeight(), Regular);
}

void KorvalinLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                          slider);
        return;
    }

    // With y 0 and height 20, cy is 10: the 4 px track covers 8 to 12 and the 20 px halo just
    // fits.
    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    const auto p = sliderPos;
    const auto left = static_cast<float> (x);
    const auto trackWidth = static_cast<float> (width);

    g.setColour (juce::Colour (0x22ffffffu));
    g.fillRoundedRectangle (left, cy - 2.0f, trackWidth, 4.0f, 2.0f);

    // The cyan end sits at the thumb, not at the track's end, so the whole blend shows at any
    // value.
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::violet), left, cy - 2.0f,
                                             juce::Colour (BrandColours::cyan), p, cy - 2.0f, false));
    g.fillRoundedRectangle (left, cy - 2.0f, p - left, 4.0f, 2.0f);

    g.setColour (juce::Colour (BrandColours::cyan).withAlpha (static_cast<juce::uint8> (0x40)));
    g.fillEllipse (p - 10.0f, cy - 10.0f, 20.0f, 20.0f);

    g.setColour (juce::Colour (BrandColours::cyan));
    g.fillEllipse (p - 7.0f, cy - 7.0f, 14.0f, 14.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xe6)));
    g.drawEllipse (p - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.2f);
}

} // namespace korvalin
