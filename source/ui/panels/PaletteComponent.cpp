/*
 * Shows a row of band swatches above a colour selector and carries each pick to the processor. The
 * working copy is `colours`, one ARGB value per band: it is filled from the processor, shown on
 * the swatches and loaded into the selector for the selected band. A pick returns through
 * changeListenerCallback, which updates that copy and builds the palette to store from it. The
 * selector reports changes asynchronously, so switching bands and resetting first deliver what is
 * pending, then load the selector silently.
 */
#include "ui/panels/PaletteComponent.h"

#include "processor/KorvalinSyncProcessor.h"
#include "ui/look/BandSwatch.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"

namespace korvalin
{

namespace
{
    constexpr std::uint32_t opaque = 0xff000000u;
    constexpr std::uint32_t rgbMask = 0x00ffffffu;
}

PaletteComponent::PaletteComponent (KorvalinSyncProcessor& processorToEdit)
    : processor (processorToEdit)
{
    const auto& layout = processor.bandLayout;
    numBands = juce::jlimit (0, maxBands, static_cast<int> (layout.count));

    for (int i = 0; i < numBands; ++i)
        bandNames.add (getBandName (layout.bands[i]));

    reloadColours();

    for (int i = 0; i < numBands; ++i)
    {
        // A swatch's index is its band's index, which selectBand, changeListenerCallback and paint
        // rely on.
        auto* swatch = swatches.add (std::make_unique<juce::TextButton>());
        swatch->setColour (juce::TextButton::buttonColourId, juce::Colour (colours[i]));
        swatch->onClick = [this, i] { selectBand (i); };
        addAndMakeVisible (swatch);
    }

    selector.setColour (juce::ColourSelector::backgroundColourId, juce::Colour (BrandColours::panel));
    selector.addChangeListener (this);
    // Loaded without notification, since a reported change counts as a pick and would store a full
    // palette merely because the dialog opened.
    selector.setCurrentColour (juce::Colour (colours[0]), juce::dontSendNotification);
    addAndMakeVisible (selector);

    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
    resetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (BrandColours::cyan));
    resetButton.onClick = [this] { resetToBrandDefaults(); };
    addAndMakeVisible (resetButton);

    // Comes last because it triggers resized(), which lays out the swatches made above.
    setSize (300, 450);
}

PaletteComponent::~PaletteComponent()
{
    selector.removeChangeListener (this);
}

void PaletteComponent::reloadColours()
{
    const auto palette = processor.getPalette();

    // Runs to maxBands rather than numBands, so that the constructor finds colours[0] filled even
    // for a layout without bands.
    for (int i = 0; i < maxBands; ++i)
        colours[i] = getBandArgb (palette, i, numBands);
}

void PaletteComponent::resetToBrandDefaults()
{
    // A colour change still waiting for delivery would otherwise land after the reset and store a full palette again.
    selector.dispatchPendingMessages();

    processor.setPalette (Palette {});
    reloadColours();

    for (int i = 0; i < swatches.size(); ++i)
        swatches.getUnchecked (i)->setColour (juce::TextButton::buttonColourId, juce::Colour (colours[i]));

    selector.setCurrentColour (juce::Colour (colours[juce::jlimit (0, 15, selectedBand)]), juce::dontSendNotification);
    repaint();
}

void PaletteComponent::selectBand (int band)
{
    // A colour change still waiting for delivery belongs to the band selected so far.
    selector.dispatchPendingMessages();

    selectedBand = band;
    selector.setCurrentColour (juce::Colour (colours[band]), juce::dontSendNotification);
    repaint();
}

void PaletteComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Without bands selectedBand stays 0, which is not below numBands, so a pick is ignored
    // instead of reaching for a missing swatch.
    if (selectedBand < 0 || selectedBand >= numBands)
        return;

    colours[selectedBand] = opaque | selector.getCurrentColour().getARGB();

    auto* swatch = swatches.getUnchecked (selectedBand);
    swatch->setColour (juce::TextButton::buttonColourId, juce::Colour (colours[selectedBand]));
    swatch->repaint();

    Palette palette;
    palette.count = numBands;

    // The palette stores colours without alpha: 0xff2040c0 is handed over as 0x2040c0.
    for (int i = 0; i < numBands; ++i)
        palette.rgb[i] = colours[i] & rgbMask;

    processor.setPalette (palette);
    repaint();
}

void PaletteComponent::resized()
{
    const auto w = juce::jmax (getWidth() - 32, 0);
    const auto h = juce::jmax (getHeight() - 32, 0);

    // Heights are dealt out from the top, each capped by what is left, so a small panel yields
    // zero heights, never negative ones. At 300 by 450, h is 418: the title takes 34, the row 56,
    // and 328 remain for selector and button.
    const auto titleHeight = juce::jmin (h, 34);
    const auto belowTitle = h - titleHeight;
    const auto rowHeight = juce::jmin (belowTitle, 56);
    const auto rowY = 16 + titleHeight;
    const auto belowRow = belowTitle - rowHeight;
    // The lowest 16 pixels of the row stay free for the band name that paint() draws there.
    const auto swatchHeight = rowHeight - juce::jmin (rowHeight, 16);

    const auto cellWidth = static_cast<double> (w) / static_cast<double> (juce::jmax (numBands, 1));
    const auto wholeCell = static_cast<int> (cellWidth);

    for (int i = 0; i < swatches.size(); ++i)
    {
        // Centres come from the fractional cell width, so rounding does not add up along the row.
        // With 8 bands and w = 268 a cell is 33.5 wide: the first centre is 32, the second 66, and
        // each swatch is 27 wide.
        const auto centre = static_cast<int> ((i + 0.5) * cellWidth + 16.0);
        swatches.getUnchecked (i)->setBounds (centre - (wholeCell - 4) / 2, rowY, juce::jmax (wholeCell - 6, 0), swatchHeight);
    }

    const auto buttonHeight = juce::jmin (belowRow, 30);
    // The button sits at the bottom margin: at 450 high it spans 404 to 434, and the selector ends
    // 6 pixels above it.
    resetButton.setBounds (16, rowY + rowHeight + belowRow - buttonHeight, juce::jmin (w, 180), buttonHeight);

    const auto selectorSpace = belowRow - buttonHeight;
    selector.setBounds (16, rowY + rowHeight, w, selectorSpace - juce::jmin (selectorSpace, 6));
}

void PaletteComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::backgroundTint), 0.0f, 0.0f,
                                             juce::Colour (BrandColours::windowBackground),
                                             static_cast<float> (getWidth()), static_cast<float> (getHeight()), false));
    g.fillAll();

    gradientTitle.paint (g);

    g.setFont (makeFont (9.0f, FontWeight::Bold));

    for (int i = 0; i < swatches.size(); ++i)
    {
        // Names and outline follow the bounds that resized() gave the buttons, so the layout is
        // worked out in one place.
        const auto swatch = swatches.getUnchecked (i)->getBounds();
        const auto selected = i == selectedBand;
        g.setColour (juce::Colour (selected ? BrandColours::cyan : BrandColours::dimText));
        g.drawText (bandNames[i], swatch.getX() - 4, swatch.getBottom() + 1, swatch.getWidth() + 8, 14,
                    juce::Justification::centred);

        if (selected)
            g.drawRoundedRectangle (static_cast<float> (swatch.getX()) - 1.5f, static_cast<float> (swatch.getY()) - 1.5f,
                                    static_cast<float> (juce::jmax (swatch.getWidth() + 3, 0)),
                                    static_cast<float> (juce::jmax (swatch.getHeight() + 3, 0)), 4.0f, 1.5f);
    }
}

} // namespace korvalin
