/*
 * Checks which typeface and height the look and feel gives to text, and how it draws sliders and
 * tooltips. Typefaces are compared by pointer with the embedded faces, which works because those
 * are created once and shared. Sliders are painted into images and judged by single pixels or
 * against the base look. Toggle and tooltip texts are drawn through a recording context that
 * collects the typefaces really used.
 */
#include "support/TypefaceRecorder.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/look/KorvalinLookAndFeel.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

struct StyleCase
{
    const char* style;
    int expectedWeight;
};

// Names the style and weight in a failure message, where GoogleTest would otherwise print the
// struct's bytes.
void PrintTo (const StyleCase& c, std::ostream* out)
{
    *out << "style \"" << c.style << "\", weight " << c.expectedWeight;
}

class TypefaceForStyle : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P (TypefaceForStyle, PicksTheEmbeddedFaceByStyleWhateverTheFamily)
{
    KorvalinLookAndFeel lookAndFeel;
    const auto& c = GetParam();

    // The family must not matter, so the same style is asked for with the embedded family, another
    // family and one that does not exist.
    for (const auto* family : { "Space Grotesk", "DejaVu Serif", "Some Font That Is Not There" })
    {
        const juce::Font font (juce::FontOptions { family, c.style, 14.0f });
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), getEmbeddedTypeface (c.expectedWeight))
            << family << " / " << c.style;
    }
}

// Any style with "bold" in it, in either case, gives the bold face, and one with "Medium" gives
// the medium face. Everything else falls back to regular, including the empty style, and italics
// get no face of their own.
INSTANTIATE_TEST_SUITE_P (Styles, TypefaceForStyle,
                          ::testing::Values (StyleCase { "Bold", Bold }, StyleCase { "SemiBold", Bold },
                                             StyleCase { "ExtraBold Italic", Bold }, StyleCase { "bold", Bold },
                                             StyleCase { "Medium", Medium }, StyleCase { "Medium Italic", Medium },
                                             StyleCase { "Italic", Regular }, StyleCase { "Light", Regular },
                                             StyleCase { "", Regular }, StyleCase { "Regular", Regular }),
                          [] (const auto& testInfo)
                          {
                              // GoogleTest allows only letters, digits and underscores here, and
                              // names must be unique. Spaces are dropped and the index is added:
                              // "ExtraBold Italic" becomes ExtraBoldItalic_2, and the empty style
                              // becomes NoStyle_8.
                              auto name = juce::String (testInfo.param.style).retainCharacters (
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
                              return (name.isEmpty() ? juce::String ("NoStyle") : name).toStdString()
                                     + "_" + std::to_string (testInfo.index);
                          });

TEST (EmbeddedFonts, ThreeDistinctSpaceGroteskFacesSharedByEveryFont)
{
    const auto regular = getEmbeddedTypeface (Regular);
    const auto medium = getEmbeddedTypeface (Medium);
    const auto bold = getEmbeddedTypeface (Bold);

    // These must stop the test, since the name is read through the pointer further down.
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (medium, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_NE (regular, medium);
    EXPECT_NE (medium, bold);
    EXPECT_EQ (regular->getName(), "Space Grotesk");
    // Weights out of range are held at the nearest end: -3 gives regular and 7 gives bold.
    EXPECT_EQ (getEmbeddedTypeface (-3), regular);
    EXPECT_EQ (getEmbeddedTypeface (7), bold);
    EXPECT_EQ (getEmbeddedTypeface (Bold), bold) << "a second call creates nothing new";

    const auto font = makeFont (26.0f, Bold);
    EXPECT_EQ (font.getTypefacePtr(), bold);
    EXPECT_FLOAT_EQ (font.getHeight(), 26.0f);
}

TEST (KorvalinLookAndFeel, ControlFontsIgnoreTheControlsOwnFonts)
{
    KorvalinLookAndFeel lookAndFeel;

    // The two heights, 8 and 90, lie far below and above the expected font height, so a font
    // scaled to the button would fail for at least one of them.
    juce::TextButton tiny ("tiny"), tall ("tall");
    tiny.setSize (20, 8);
    tall.setSize (200, 90);
    for (auto* button : { &tiny, &tall })
    {
        const auto font = lookAndFeel.getTextButtonFont (*button, button->getHeight());
        EXPECT_EQ (font.getTypefacePtr(), getEmbeddedTypeface (Bold));
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }

    juce::Label label;
    // The label asks for bold at 10. The look keeps the height but replaces the face with regular,
    // so a label's weight cannot be chosen through its font.
    label.setFont (makeFont (10.0f, Bold));
    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefacePtr(), getEmbeddedTypeface (Regular));
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 10.0f);

    juce::ComboBox box;
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefacePtr(), getEmbeddedTypeface (Medium));
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), getEmbeddedTypeface (Regular));
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 14.0f);
}

// Paints a slider with the given look into a transparent image, so that alpha tells how much was
// drawn. It sets the range to 0 to 1 after the caller has set the value, which therefore has to
// lie within that range to survive.
juce::Image paintSlider (juce::Slider& slider, juce::LookAndFeel& lookAndFeel)
{
    slider.setLookAndFeel (&lookAndFeel);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0);
    juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics g (image);
    slider.paintEntireComponent (g, false);
    // Detaches the look before returning, because the component does not own it and must not keep
    // pointing to it.
    slider.setLookAndFeel (nullptr);
    return image;
}

TEST (KorvalinLookAndFeel, HorizontalSliderDrawsThumbAtThePosition)
{
    KorvalinLookAndFeel lookAndFeel;

    struct Case
    {
        double value;
        bool expectValuePartAtQuarter;
    };

    for (const auto c : { Case { 0.0, false }, Case { 1.0, true } })
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setSize (200, 40);
        slider.setValue (c.value, juce::dontSendNotification);
        const auto image = paintSlider (slider, lookAndFeel);

        // Asked for only after painting, because paintSlider sets the range. Before that, value
        // 1.0 would lie elsewhere on the track. The limit below keeps the position inside the 200
        // pixel wide image.
        const auto thumbX = juce::roundToInt (slider.getPositionOfValue (c.value));
        const auto centreY = 20;
        EXPECT_EQ (image.getPixelAt (juce::jlimit (0, 199, thumbX), centreY).getARGB(), BrandColours::cyan)
            << "thumb centre at value " << c.value;

        // A quarter along the track: the hairline track alone, or the violet-to-cyan value part over it.
        const auto quarter = image.getPixelAt (50, centreY);
        // At value 0 the thumb is at the far left and pixel 50 shows the bare track, so its alpha
        // stays below 64. At value 1 the value part runs the whole way and must be strong enough
        // in red.
        if (c.expectValuePartAtQuarter)
            EXPECT_GT (quarter.getRed(), 100) << "value part drawn";
        else
            EXPECT_LT (quarter.getAlpha(), 0x40) << "only the faint hairline track";
    }
}

TEST (KorvalinLookAndFeel, VerticalSliderLooksLikeTheBaseLook)
{
    KorvalinLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 base;
    // The base gets the same slider colours, so any difference comes from the drawing itself.
    for (auto id : { juce::Slider::thumbColourId, juce::Slider::trackColourId, juce::Slider::backgroundColourId })
        base.setColour (id, lookAndFeel.findColour (id));

    juce::Slider ours (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::Slider theirs (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    // Size and value must be equal on both, or the images would differ for reasons other than the
    // look.
    for (auto* slider : { &ours, &theirs })
    {
        slider->setSize (40, 200);
        slider->setValue (0.3, juce::dontSendNotification);
    }

    const auto a = paintSlider (ours, lookAndFeel);
    const auto b = paintSlider (theirs, base);
    // A grid of every third row and every second column is compared, 67 x 20 pixels. The first
    // mismatch ends the test, as one drawing fault would otherwise report hundreds.
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 40; x += 2)
            ASSERT_EQ (a.getPixelAt (x, y).getARGB(), b.getPixelAt (x, y).getARGB()) << x << ", " << y;
}

/** Whether every text drawn through the recorder was drawn in one of the embedded faces. */
::testing::AssertionResult drawnInEmbeddedFaces (const test::TypefaceRecorder& recorder)
{
    // An empty recording counts as a failure; otherwise a control that draws no text at all would
    // pass.
    if (recorder.typefaces.empty())
        return ::testing::AssertionFailure() << "no text drawn";

    for (const auto& face : recorder.typefaces)
        if (face != getEmbeddedTypeface (Regular) && face != getEmbeddedTypeface (Medium)
            && face != getEmbeddedTypeface (Bold))
            return ::testing::AssertionFailure() << "drawn in " << (face != nullptr ? face->getName() : "no face");

    return ::testing::AssertionSuccess();
}

TEST (KorvalinLookAndFeel, ToggleAndTooltipTextsUseTheEmbeddedFaces)
{
    KorvalinLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 400, 60, true);

    // Both states are painted, since a disabled toggle may take a different path through the
    // drawing code.
    for (const bool enabled : { true, false })
    {
        juce::ToggleButton toggle ("auto");
        toggle.setSize (56, 18);
        toggle.setEnabled (enabled);
        toggle.setLookAndFeel (&lookAndFeel);

        // Declared before the Graphics object, which draws through it by reference and so must be
        // destroyed first.
        test::TypefaceRecorder recorder (image);
        juce::Graphics g (recorder);
        toggle.paintEntireComponent (g, false);
        toggle.setLookAndFeel (nullptr);
        EXPECT_TRUE (drawnInEmbeddedFaces (recorder)) << "toggle, enabled " << enabled;
    }

    const juce::String tip ("Keep re-gating on its own, every 3 seconds.");
    // The mouse is near the top left of a 1000 x 800 area, so the tooltip has room and is not
    // pushed back from an edge.
    const auto bounds = lookAndFeel.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 1000, 800 });
    test::TypefaceRecorder recorder (image);
    juce::Graphics g (recorder);
    lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    EXPECT_TRUE (drawnInEmbeddedFaces (recorder)) << "tooltip";

    // The tooltip is sized for the text as the embedded bold face lays it out, on one line.
    const auto textWidth = juce::GlyphArrangement::getStringWidth (makeFont (13.0f, Bold), tip);
    // The width is the text plus 14 pixels of margin, with 2 pixels of slack for rounding.
    EXPECT_NEAR (static_cast<float> (bounds.getWidth()), textWidth + 14.0f, 2.0f);
    // The tooltip opens 24 pixels right of and 6 below the mouse at 10, 10.
    EXPECT_EQ (bounds.getPosition(), juce::Point<int> (34, 16));
}

} // namespace
} // namespace korvalin
