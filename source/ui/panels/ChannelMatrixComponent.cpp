/*
 * Shows one row per light channel and writes the chosen routing to the processor. The combo boxes
 * hold the edited state: id 1 means "Off" and band b has id b + 2. They are filled from the stored
 * map once, at construction. After that, a user's choice or a reset reads all rows back into a new
 * map, and the row swatches take their colour from the same ids. The outer component places the
 * title, hint, scrolling rows and reset button, and has no rows when there are no channels.
 */
#include "ui/panels/ChannelMatrixComponent.h"

#include "processor/KorvalinSyncProcessor.h"
#include "records/ChannelMap.h"
#include "ui/look/BandSwatch.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/panels/DialogFit.h"

namespace korvalin
{

namespace
{
    // Painting, child layout and the content height all multiply by this one value, which keeps
    // numbers, swatches and controls on the same row.
    constexpr int rowHeight = 34;
    // The height around the rows, 144 in total, listed from top to bottom as resized() hands it
    // out: margin, title, hint, gap, gap, button, margin. A change there has to be made here too.
    constexpr int rowsChrome = 18 + 28 + 34 + 6 + 8 + 32 + 18;
    // JUCE reserves id 0 for "nothing selected", so the items start at 1.
    constexpr int offItemId = 1;
    constexpr int firstBandItemId = 2;
    constexpr std::uint32_t hairline = 0x22ffffff;
    constexpr std::uint32_t dimSwatch = 0x33ffffff;

    void styleButton (juce::TextButton& button, std::uint32_t textColour)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (textColour));
    }
}

//==============================================================================
ChannelMatrixComponent::Content::Content (KorvalinSyncProcessor& processorToUse, int numChannels, int numBands)
    : processor (processorToUse),
      channelCount (juce::jmax (numChannels, 0)),
      bandCount (juce::jlimit (0, maxBands, numBands))
{
    const auto map = processor.getChannelMap();
    // Limits the stored count to the map's capacity before it is used for indexing; rows beyond it
    // start as "Off".
    const int storedCount = juce::jlimit (0, maxChannels, static_cast<int> (map.count));
    const auto& layout = processor.bandLayout;

    for (int i = 0; i < channelCount; ++i)
    {
        auto* selector = bandSelectors.add (new juce::ComboBox());
        selector->setColour (juce::ComboBox::backgroundColourId, juce::Colour (BrandColours::panel));
        selector->setColour (juce::ComboBox::textColourId, juce::Colour (BrandColours::text));
        selector->setColour (juce::ComboBox::outlineColourId, juce::Colour (hairline));
        selector->addItem ("Off", offItemId);

        for (int b = 0; b < bandCount; ++b)
        {
            // A band without a name gets no item, but the ids follow the band index, so the bands
            // after it keep theirs.
            const auto name = getBandName (layout.bands[b]);

            if (name.isNotEmpty())
                selector->addItem (name, b + firstBandItemId);
        }

        // An id without an item (a band the layout no longer has) leaves the box without a selection.
        const int stored = i < storedCount ? map.band[i] : -1;
        // Band 3, for example, selects id 5. No notification is sent, so building the rows does
        // not write the map back.
        selector->setSelectedId (stored < 0 ? offItemId : stored + firstBandItemId, juce::dontSendNotification);

        selector->onChange = [this]
        {
            applyChannelMapFromCombos();
            repaint();
        };
        addAndMakeVisible (selector);

        auto* test = testButtons.add (new juce::TextButton ("Test"));
        styleButton (*test, BrandColours::violet);
        test->onClick = [this, i]
        {
            // Without a bus the button does nothing.
            if (processor.bus != nullptr)
                processor.bus->identifyChannel (i);
        };
        addAndMakeVisible (test);
    }
}

ChannelMatrixComponent::Content::~Content() = default;

void ChannelMatrixComponent::Content::applyChannelMapFromCombos()
{
    ChannelMap map;
    // Rows beyond the map's capacity are shown but not stored.
    map.count = juce::jmin (channelCount, maxChannels);

    // "Off" gives -1 and a box without a selection -2; every reader takes a negative entry as "Off".
    for (int i = 0; i < map.count; ++i)
        map.band[i] = static_cast<int8_t> (bandSelectors[i]->getSelectedId() - firstBandItemId);

    processor.setChannelMap (map);
}

void ChannelMatrixComponent::Content::paint (juce::Graphics& g)
{
    // Fetched on each paint, so a repaint picks up the palette the processor has at that moment.
    const auto palette = processor.getPalette();
    const auto clip = g.getClipBounds();

    g.setFont (makeFont (11.0f, Bold));

    // Only the rows in view are drawn; a long list would otherwise redraw every row on each scroll.
    const int firstRow = juce::jmax (0, clip.getY() / rowHeight);
    // A clip from y = 100 to 200 gives first row 100 / 34 = 2 and end row 200 / 34 + 1 = 6, so
    // rows 2 to 5 are drawn and cover y = 68 to 204.
    const int endRow = juce::jmin (channelCount, clip.getBottom() / rowHeight + 1);

    for (int i = firstRow; i < endRow; ++i)
    {
        const int y = rowHeight * i;

        g.setColour (juce::Colour (BrandColours::dimText));
        g.drawText ("#" + juce::String (i), juce::Rectangle<int> (2, y, 30, rowHeight), juce::Justification::centred, false);

        // "Off" and an empty selection both come out negative here and keep the dim swatch.
        const int band = bandSelectors[i]->getSelectedId() - firstBandItemId;
        juce::Colour swatch (dimSwatch);

        if (band >= 0)
            swatch = juce::Colour (getBandArgb (palette, band, bandCount));

        g.setColour (swatch);
        g.fillRoundedRectangle (juce::Rectangle<float> (34.0f, static_cast<float> (y + 9), 18.0f, 16.0f), 3.0f);
    }
}

void ChannelMatrixComponent::Content::resized()
{
    const int width = getWidth();

    for (int i = 0; i < channelCount; ++i)
    {
        const int y = rowHeight * i;
        // With a width of 374 the selector runs from 66 to 308 and the button from 314 to 370. The
        // space left of 66 belongs to the number and swatch drawn in paint().
        bandSelectors[i]->setBounds (66, y + 7, juce::jmax (width - 132, 0), 20);
        testButtons[i]->setBounds (width - 60, y + 7, 56, 20);
    }
}

//==============================================================================
ChannelMatrixComponent::ChannelMatrixComponent (KorvalinSyncProcessor& processorToUse)
    : processor (processorToUse),
      channelCount (processorToUse.getChannelCount())
{
    titleLabel.setText ("Channel Routing", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (BrandColours::text));
    titleLabel.setFont (makeFont (18.0f, Bold));
    addAndMakeVisible (titleLabel);

    infoLabel.setColour (juce::Label::textColourId, juce::Colour (BrandColours::dimText));
    infoLabel.setFont (makeFont (11.0f, Regular));
    infoLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (infoLabel);

    // With no channels, content stays null, which resized() and resetToSpread() check for. The
    // early return also leaves the viewport and reset button out of the component.
    if (channelCount < 1)
    {
        infoLabel.setText ("No channels yet. Open Setup, pair your bridge and pick an entertainment area first.",
                           juce::dontSendNotification);
        setSize (420, 160);
        return;
    }

    infoLabel.setText ("Pick which band drives each light. Test = flash that light to identify it.",
                       juce::dontSendNotification);

    content = std::make_unique<Content> (processor, channelCount, processor.bandLayout.count);
    content->setSize (380, rowHeight * channelCount);
    // Passing false leaves ownership with the unique_ptr; otherwise the viewport would delete the
    // content as well.
    viewport.setViewedComponent (content.get(), false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    styleButton (resetButton, BrandColours::cyan);
    resetButton.onClick = [this] { resetToSpread(); };
    addAndMakeVisible (resetButton);

    // Room for every row around the title, the hint, the gaps and the reset button, up to what the display can
    // show; beyond that the rows scroll.
    const auto largest = getLargestDialogContent (getUsableDisplayArea (nullptr));
    // Ten rows ask for 340 + 144 = 484 pixels. The display limit is never taken below 160. This
    // call comes last because it triggers resized(), which places the children added above.
    setSize (420, juce::jmin (rowHeight * channelCount + rowsChrome, juce::jmax (largest.getHeight(), 160)));
}

ChannelMatrixComponent::~ChannelMatrixComponent()
{
    // The viewport only borrows the content, and the content goes first.
    viewport.setViewedComponent (nullptr, false);
}

void ChannelMatrixComponent::resetToSpread()
{
    if (content == nullptr)
        return;

    const int rows = content->channelCount;
    const int length = juce::jmin (rows, maxChannels);
    const int bands = juce::jmax (content->bandCount, 1);

    // Integer division gives neighbouring rows the same band when there are more rows than bands:
    // 6 bands over 10 rows give 0, 0, 1, 1, 2, 3, 3, 4, 4, 5.
    for (int i = 0; i < rows; ++i)
    {
        const int id = i < length ? bands * i / juce::jmax (length, 1) + firstBandItemId : offItemId;
        // Silent selection avoids writing a half-updated map for every row. The single store and
        // the repaint after the loop do what each onChange would have done.
        content->bandSelectors[i]->setSelectedId (id, juce::dontSendNotification);
    }

    content->applyChannelMapFromCombos();
    content->repaint();
}

void ChannelMatrixComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (BrandColours::backgroundTint), bounds.getTopLeft(),
                                             juce::Colour (BrandColours::windowBackground), bounds.getBottomRight(),
                                             false));
    g.fillAll();
}

void ChannelMatrixComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    auto area = juce::Rectangle<int> (18, 18, juce::jmax (width - 36, 0), juce::jmax (height - 36, 0));

    // Each strip takes at most the height that is left, so in a very small window the lower parts
    // shrink to nothing instead of getting negative sizes.
    titleLabel.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 28)));
    infoLabel.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 34)));
    area.removeFromTop (juce::jmin (area.getHeight(), 6));

    if (content == nullptr)
        return;

    const int buttonHeight = juce::jmin (area.getHeight(), 32);
    // The button is anchored to the bottom margin, and the same height is then taken off the area
    // so that the rows end above it.
    resetButton.setBounds (18, height - 18 - buttonHeight, juce::jmin (area.getWidth(), 150), buttonHeight);
    area.removeFromBottom (buttonHeight);
    area.removeFromBottom (juce::jmin (area.getHeight(), 8));

    // The viewport needs its bounds first, since the rows take their width from it, less 10 pixels
    // at the right where the vertical scroll bar sits. Their full height is set regardless of the
    // view, which is what makes them scroll.
    viewport.setBounds (area);
    content->setSize (juce::jmax (viewport.getWidth() - 10, 0), rowHeight * content->channelCount);
}

} // namespace korvalin
