/*
 * Drives the channel routing panel with a real processor behind it and checks its size, its
 * selectors, swatches and Test buttons, and what it writes to the channel map. Where rows are
 * needed, a test first supplies channels through a bridge file or through the bus and only then
 * constructs the panel, since rows and starting selections are expected right after construction.
 * Changes made in the panel are followed to the text in the parameter state, to the map published
 * in the slot and, for the light tests, to a frame from a tick run by hand.
 */
#include "engine/bus/KorvalinBus.h"
#include "processor/KorvalinSyncProcessor.h"
#include "processor/StatePropertyIds.h"
#include "processor/files/BridgeFile.h"
#include "records/DefaultBandColours.h"
#include "support/LoopbackBridgeSettings.h"
#include "support/MessageLoop.h"
#include "support/ScopedUserHome.h"
#include "ui/panels/ChannelMatrixComponent.h"
#include "ui/panels/DialogFit.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvalin
{
namespace
{

// Item ids are 1 for Off and b + 2 for band b, so band 0 has id 2 and band 5 has id 7. Id 0 is
// left out because a JUCE combo box uses it for "nothing selected".
constexpr int offId = 1;

class ChannelMatrix : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The bus is shared by the whole process: leave it without a channel list.
        processor.bus->setBridgeSettings ({});
    }

    void writeBridgeChannels (int count)
    {
        juce::Array<int> ids;
        for (int i = 0; i < count; ++i)
            ids.add (i + 1);
        ASSERT_TRUE (writeBridgeFile ("192.168.1.20", "user", "00ff", "area", ids));
    }

    // Puts the channels on the bus directly, without a file. The tests that look at rendered
    // lights use this way.
    void setBusChannels (int count)
    {
        processor.bus->setBridgeSettings (test::makeLoopbackBridgeSettings (count));
    }

    // Makes adjoining bands 20 Hz wide: band 0 runs from 20 to 40 Hz, band 1 from 40 to 60 Hz. The
    // names matter, because a band without a name gets no item in the selectors.
    void setBandCount (int count)
    {
        BandConfig layout;
        layout.count = count;
        for (int b = 0; b < count; ++b)
        {
            layout.bands[b].loHz = 20.0f * static_cast<float> (b + 1);
            layout.bands[b].hiHz = 20.0f * static_cast<float> (b + 2);
            setBandName (layout.bands[b], juce::String ("B") + juce::String (b + 1));
        }
        processor.setBandConfig (layout);
    }

    // Ids in row order, with 0 for a row that has no selection. The panel must have channels, as
    // its content pointer is null otherwise.
    std::vector<int> selectedIds (ChannelMatrixComponent& panel)
    {
        std::vector<int> ids;
        auto& content = *panel.getContent();
        for (int i = 0; i < content.getNumRows(); ++i)
            ids.push_back (content.getBandSelector (i).getSelectedId());
        return ids;
    }

    // A stored map reads as the number of lights, a colon and one band per light, for example
    // "4:0,5,3,-1". The text is empty while nothing has been routed.
    juce::String storedText()
    {
        return processor.parameters.state.getProperty (StatePropertyIds::channelMap).toString();
    }

    /** The band selection of the slot's newest channel map, as the bus would take it at its next tick. */
    ChannelMap publishedMap() { return processor.slot->channelMaps.read(); }

    /** Clicks a button the way a user does and waits until the click has been delivered. */
    static void click (juce::Button& button)
    {
        // triggerClick() only posts a message. The callback below is queued behind it, so once the
        // flag is set the click has been handled.
        button.triggerClick();
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        ASSERT_TRUE (test::pumpUntil ([&delivered] { return delivered; }, 1000));
    }

    /** The colour at the centre of row `row`'s swatch, drawn over black. */
    static juce::Colour swatchColour (ChannelMatrixComponent::Content& content, int row)
    {
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            content.paintEntireComponent (g, false);
        }
        // Rows are 34 pixels high and 17 is the middle: row 2 is sampled at y = 34 * 2 + 17 = 85.
        // x = 43 lies between the number cell and the selector, which starts at 66. The graphics
        // context is already destroyed here, so its drawing is complete.
        return image.getPixelAt (43, 34 * row + 17);
    }

    /** Whether anything is drawn in row `row`'s number cell, over black. */
    static bool rowNumberDrawn (ChannelMatrixComponent::Content& content, int row)
    {
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            content.paintEntireComponent (g, false);
        }
        for (int y = 34 * row; y < 34 * row + 34; ++y)
            for (int x = 2; x < 32; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.1f)
                    return true;
        return false;
    }

    // Every band the new frame has is loud, so a light that follows any of them should be lit, and
    // one that stays dark does so because of its routing.
    static AnalysisFrame loudFrame()
    {
        auto frame = initAnalysisFrame();
        frame.level = 0.9f;
        for (int b = 0; b < frame.bandCount; ++b)
            frame.bands[b] = { 0.9f, 0.9f, 0.9f, 0.5f };
        return frame;
    }

    // Runs one tick in the calling thread and returns the frame it left on the bus. Callers push
    // an analysis frame first so that the tick has music to work with.
    LightFrame tick()
    {
        processor.bus->renderAndSend (merged, instance);
        return processor.bus->getLatestFrame();
    }

    // Keep this before the processor: members are constructed in order and destroyed in reverse,
    // so the scoped home is there for the processor's whole life.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    LightRecord merged[maxChannels] {};
    LightRecord instance[maxChannels] {};
};

TEST_F (ChannelMatrix, WithoutChannelsShowsOnlyTheTitleAndTheHint)
{
    ChannelMatrixComponent panel (processor);

    EXPECT_EQ (panel.getWidth(), 420);
    EXPECT_EQ (panel.getHeight(), 160);
    EXPECT_EQ (panel.getContent(), nullptr);
    EXPECT_FALSE (panel.getViewport().isVisible());
    EXPECT_FALSE (panel.getResetButton().isVisible());
    EXPECT_EQ (panel.getTitleLabel().getText(), "Channel Routing");
    EXPECT_EQ (panel.getInfoLabel().getText(),
               "No channels yet. Open Setup, pair your bridge and pick an entertainment area first.");

    int visibleChildren = 0;
    for (auto* child : panel.getChildren())
        visibleChildren += child->isVisible() ? 1 : 0;
    EXPECT_EQ (visibleChildren, 2);

    // Nothing is routed by merely looking.
    EXPECT_TRUE (storedText().isEmpty());

    // With no rows there is nothing to spread, so the reset must not store a map either, not even
    // an empty one.
    panel.resetToSpread();
    EXPECT_TRUE (storedText().isEmpty());
}

// The height is 34 per row plus 144 for the rest: 4 channels give 136 + 144 = 280. 70 channels
// would take 2524, so that case expects the display's limit instead.
TEST_F (ChannelMatrix, SizeFollowsTheBridgeFilesChannelCount)
{
    struct Case { int channels; int height; };

    // Every row fits up to what the display can show; a longer list scrolls.
    const auto tallest = getLargestDialogContent (getUsableDisplayArea (nullptr)).getHeight();
    // 13 rows need 586 pixels. On a lower display that case would be capped and its fixed height
    // would be wrong, so the test stops here.
    ASSERT_GT (tallest, 586);

    for (const auto c : { Case { 1, 178 }, Case { 4, 280 }, Case { 12, 552 }, Case { 13, 586 },
                          Case { 70, tallest } })
    {
        writeBridgeChannels (c.channels);
        ChannelMatrixComponent panel (processor);

        EXPECT_EQ (panel.getWidth(), 420) << c.channels;
        EXPECT_EQ (panel.getHeight(), c.height) << c.channels;
        ASSERT_NE (panel.getContent(), nullptr) << c.channels;
        EXPECT_EQ (panel.getContent()->getNumRows(), c.channels);
        EXPECT_EQ (panel.getContent()->getHeight(), 34 * c.channels);
        EXPECT_TRUE (panel.getViewport().isVisible());
        EXPECT_TRUE (panel.getResetButton().isVisible());
        EXPECT_EQ (panel.getInfoLabel().getText(),
                   "Pick which band drives each light. Test = flash that light to identify it.");
    }
}

TEST_F (ChannelMatrix, TheBusChannelListCountsBeforeTheFile)
{
    writeBridgeChannels (3);
    setBusChannels (5);

    ChannelMatrixComponent panel (processor);
    EXPECT_EQ (panel.getHeight(), 34 * 5 + 144);
    EXPECT_EQ (panel.getContent()->getNumRows(), 5);
}

TEST_F (ChannelMatrix, FourChannelLayout)
{
    writeBridgeChannels (4);
    ChannelMatrixComponent panel (processor);
    ASSERT_EQ (panel.getHeight(), 280);

    // From the top: margin 18, title 28, info text 34, gap 6, the rows from y = 86, gap 8, button
    // 32, margin 18. Everything but the rows adds up to the 144 in the height formula.
    EXPECT_EQ (panel.getTitleLabel().getBounds(), juce::Rectangle<int> (18, 18, 384, 28));
    EXPECT_EQ (panel.getInfoLabel().getBounds(), juce::Rectangle<int> (18, 46, 384, 34));
    EXPECT_EQ (panel.getResetButton().getBounds(), juce::Rectangle<int> (18, 230, 150, 32));
    EXPECT_EQ (panel.getViewport().getBounds(), juce::Rectangle<int> (18, 86, 384, 136));
    EXPECT_FALSE (panel.getViewport().getVerticalScrollBar().isVisible()) << "every row shows without scrolling";
    EXPECT_EQ (panel.getResetButton().getButtonText(), "Reset to spread");

    auto& content = *panel.getContent();
    EXPECT_EQ (content.getWidth(), 374);
    EXPECT_EQ (content.getHeight(), 136);
    EXPECT_FALSE (panel.getViewport().getHorizontalScrollBar().isVisible());

    for (int i = 0; i < 4; ++i)
    {
        // A control of 20 in a row of 34 leaves 7 above and below. The selector ends at 66 + 242 =
        // 308, 6 pixels before the Test button.
        EXPECT_EQ (content.getBandSelector (i).getBounds(), juce::Rectangle<int> (66, 34 * i + 7, 242, 20)) << i;
        EXPECT_EQ (content.getTestButton (i).getBounds(), juce::Rectangle<int> (314, 34 * i + 7, 56, 20)) << i;
        EXPECT_EQ (content.getTestButton (i).getButtonText(), "Test");
        EXPECT_TRUE (rowNumberDrawn (content, i)) << i;
    }
}

TEST_F (ChannelMatrix, ListsTallerThanTheDisplayScrollVertically)
{
    writeBridgeChannels (64);
    ChannelMatrixComponent panel (processor);

    auto& viewport = panel.getViewport();
    EXPECT_LT (viewport.getHeight(), panel.getContent()->getHeight());
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());

    // The position asked for is past the end, and the viewport pulls it back to the last one it
    // can reach. Anything above 0 shows that the list moves.
    viewport.setViewPosition (0, panel.getContent()->getHeight());
    EXPECT_GT (viewport.getViewPositionY(), 0);
}

TEST_F (ChannelMatrix, SmallPanelsLayOutWithoutNegativeSizes)
{
    writeBridgeChannels (2);
    ChannelMatrixComponent panel (processor);

    // At full size 420 - 242 = 178 pixels of the width go to everything but the selector. All
    // three sizes are narrower than that, so the selector's width has to stop at 0 instead of
    // going negative.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (30, 30), juce::Point<int> (100, 90) })
    {
        panel.setSize (size.x, size.y);
        for (juce::Component* c : { static_cast<juce::Component*> (&panel.getTitleLabel()),
                                    static_cast<juce::Component*> (&panel.getInfoLabel()),
                                    static_cast<juce::Component*> (&panel.getViewport()),
                                    static_cast<juce::Component*> (&panel.getResetButton()),
                                    static_cast<juce::Component*> (panel.getContent()) })
        {
            EXPECT_GE (c->getWidth(), 0);
            EXPECT_GE (c->getHeight(), 0);
        }
        EXPECT_EQ (panel.getContent()->getBandSelector (0).getWidth(), 0);
    }
}

TEST_F (ChannelMatrix, SelectorsListOffAndTheNamedBandsAndStartFromTheStoredMap)
{
    BandConfig layout;
    layout.count = 3;
    setBandName (layout.bands[0], "Low");
    setBandName (layout.bands[2], "High");   // band 1 has no name and so no item
    for (int b = 0; b < 3; ++b)
    {
        layout.bands[b].loHz = 100.0f * static_cast<float> (b + 1);
        layout.bands[b].hiHz = 100.0f * static_cast<float> (b + 2);
    }
    processor.setBandConfig (layout);
    writeBridgeChannels (5);

    ChannelMap stored;
    stored.count = 4;
    stored.band[0] = 2;
    stored.band[1] = -1;
    stored.band[2] = 0;
    stored.band[3] = 1;
    processor.setChannelMap (stored);
    const auto before = storedText();

    ChannelMatrixComponent panel (processor);
    auto& content = *panel.getContent();
    auto& first = content.getBandSelector (0);

    // Ids follow the band's index and not the item's position: "High" is the third item but has id
    // 4, so leaving out band 1 does not shift the bands after it.
    ASSERT_EQ (first.getNumItems(), 3);
    EXPECT_EQ (first.getItemText (0), "Off");
    EXPECT_EQ (first.getItemId (0), 1);
    EXPECT_EQ (first.getItemText (1), "Low");
    EXPECT_EQ (first.getItemId (1), 2);
    EXPECT_EQ (first.getItemText (2), "High");
    EXPECT_EQ (first.getItemId (2), 4);

    // Row 3's band has no item and row 4 lies beyond the stored count.
    EXPECT_EQ (selectedIds (panel), (std::vector<int> { 4, offId, 2, 0, offId }));
    // Opening the panel stores nothing, although row 3 has no selection and row 4 no entry that a
    // rewrite could keep.
    EXPECT_EQ (storedText(), before);
}

TEST_F (ChannelMatrix, WithoutAStoredMapTheRowsShowTheEvenSpread)
{
    writeBridgeChannels (4);
    ChannelMatrixComponent panel (processor);

    // The spread is 6 * i / 4 in whole numbers over the six default bands: 0, 1, 3, 4, which are
    // ids 2, 3, 5, 6. It is shown but not stored.
    EXPECT_EQ (selectedIds (panel), (std::vector<int> { 2, 3, 5, 6 }));
    EXPECT_TRUE (storedText().isEmpty());
}

TEST_F (ChannelMatrix, ChoosingABandWritesTheMapThrough)
{
    writeBridgeChannels (4);
    ChannelMatrixComponent panel (processor);
    auto& content = *panel.getContent();

    // The synchronous notification runs the change handler before the call returns, so the stored
    // text can be checked straight away.
    content.getBandSelector (1).setSelectedId (5 + 2, juce::sendNotificationSync);

    // One change stores the whole map: the untouched rows go in with the spread they were showing.
    EXPECT_EQ (storedText(), "4:0,5,3,4");
    const auto published = publishedMap();
    ASSERT_EQ (published.count, 4);
    EXPECT_EQ (published.band[1], 5);

    const auto map = processor.getChannelMap();
    ASSERT_EQ (map.count, 4);
    EXPECT_EQ (map.band[0], 0);
    EXPECT_EQ (map.band[1], 5);

    content.getBandSelector (3).setSelectedId (offId, juce::sendNotificationSync);
    EXPECT_EQ (storedText(), "4:0,5,3,-1");
    EXPECT_EQ (publishedMap().band[3], -1);
}

TEST_F (ChannelMatrix, AStoredBandBeyondTheLayoutShowsNoSelectionAndIsStoredAsMinusTwo)
{
    writeBridgeChannels (3);

    ChannelMap stored;
    stored.count = 3;
    stored.band[0] = 0;
    stored.band[1] = 8;
    stored.band[2] = 2;
    processor.setChannelMap (stored);

    ChannelMatrixComponent panel (processor);
    auto& content = *panel.getContent();

    EXPECT_EQ (content.getBandSelector (1).getSelectedId(), 0);
    EXPECT_EQ (content.getBandSelector (1).getText(), "");
    EXPECT_EQ (swatchColour (content, 1), juce::Colours::black.overlaidWith (juce::Colour (0x33ffffff)));

    content.getBandSelector (0).setSelectedId (3 + 2, juce::sendNotificationSync);

    // The stored band is the item id minus 2. Band 8 has no item among the six, so its row has id
    // 0 and is written as -2 as soon as another row changes, while Off is 1 - 2 = -1.
    // getChannelMap() reports the -2 as -1 too.
    EXPECT_EQ (storedText(), "3:3,-2,2");
    EXPECT_EQ (publishedMap().band[1], -2);
    EXPECT_EQ (processor.getChannelMap().band[1], -1);
}

TEST_F (ChannelMatrix, SwatchesShowThePaletteTheDefaultTableOrDim)
{
    writeBridgeChannels (3);
    ChannelMap stored;
    stored.count = 3;
    stored.band[0] = 0;
    stored.band[1] = 2;
    stored.band[2] = -1;
    processor.setChannelMap (stored);

    Palette palette;
    // With a single palette colour, band 0 takes it and band 2 falls back to the default table for
    // six bands.
    palette.count = 1;
    palette.rgb[0] = 0x123456;
    processor.setPalette (palette);

    ChannelMatrixComponent panel (processor);
    auto& content = *panel.getContent();
    const auto dim = juce::Colours::black.overlaidWith (juce::Colour (0x33ffffff));
    const auto defaultBand2 = getDefaultBandColour (2, 6);

    EXPECT_EQ (swatchColour (content, 0), juce::Colour (0xff123456));
    EXPECT_EQ (swatchColour (content, 1), juce::Colour::fromFloatRGBA (defaultBand2.red, defaultBand2.green, defaultBand2.blue, 1.0f));
    EXPECT_EQ (swatchColour (content, 2), dim);

    // The palette is read again at every paint.
    palette.count = 3;
    palette.rgb[2] = 0xabcdef;
    processor.setPalette (palette);
    EXPECT_EQ (swatchColour (content, 1), juce::Colour (0xffabcdef));

    // Choosing "Off" dims the row's swatch.
    content.getBandSelector (0).setSelectedId (offId, juce::sendNotificationSync);
    EXPECT_EQ (swatchColour (content, 0), dim);
}

TEST_F (ChannelMatrix, ResetToSpread)
{
    struct Case { int lights; int bands; std::vector<int> expected; };

    // The expected bands are bands * i / lights in whole numbers: with 10 lights and 6 bands,
    // light 4 gets 24 / 10 = 2 and light 9 gets 54 / 10 = 5.
    const Case cases[] {
        { 3, 12, { 0, 4, 8 } },
        { 10, 6, { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5 } },
        { 2, 1, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        setBandCount (c.bands);
        writeBridgeChannels (c.lights);
        // The cases share one processor, so the map stored by the previous case is cleared before
        // the next panel reads it.
        processor.setChannelMap ({});

        ChannelMatrixComponent panel (processor);
        // Turns the rows Off without a notification, so nothing is stored and the spread checked
        // below has to come from the click.
        for (int i = 0; i < c.lights; ++i)
            panel.getContent()->getBandSelector (i).setSelectedId (offId, juce::dontSendNotification);

        click (panel.getResetButton());

        std::vector<int> expectedIds;
        juce::String expectedText;
        expectedText << c.lights << ':';
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            expectedIds.push_back (c.expected[i] + 2);
            expectedText << (i > 0 ? "," : "") << c.expected[i];
        }

        EXPECT_EQ (selectedIds (panel), expectedIds) << c.lights << " lights, " << c.bands << " bands";
        EXPECT_EQ (storedText(), expectedText);
    }
}

TEST_F (ChannelMatrix, ResetToSpreadStoresAtMostSixtyFourLights)
{
    writeBridgeChannels (70);
    ChannelMatrixComponent panel (processor);
    ASSERT_EQ (panel.getContent()->getNumRows(), 70);

    click (panel.getResetButton());

    const auto ids = selectedIds (panel);
    // The spread divides by the 64 lights that are stored, not by the 70 rows: light 11 gets 66 /
    // 64 = 1, where 66 / 70 would give 0.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (ids[static_cast<size_t> (i)], 6 * i / 64 + 2) << i;
    for (int i = 64; i < 70; ++i)
        EXPECT_EQ (ids[static_cast<size_t> (i)], offId) << i;

    const auto map = processor.getChannelMap();
    ASSERT_EQ (map.count, 64);
    EXPECT_EQ (map.band[63], 5);
    EXPECT_EQ (publishedMap().count, 64);

    // A change in a row past the 64th stores the same 64 entries.
    const auto before = storedText();
    panel.getContent()->getBandSelector (66).setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (storedText(), before);
}

TEST_F (ChannelMatrix, TestFlashesThatLightWhiteForOneSecondWhateverTheMusic)
{
    setBusChannels (4);
    ChannelMatrixComponent panel (processor);

    click (panel.getContent()->getTestButton (2));

    // The flash covers these 50 ticks. A loud frame is pushed before each one, so white at full
    // brightness has to win over the music, and light 1 shows that its neighbour is left alone.
    for (int t = 0; t < 50; ++t)
    {
        ASSERT_TRUE (processor.slot->pushFrame (loudFrame()));
        const auto frame = tick();
        EXPECT_EQ (frame.lights[2].x, flashWhiteX) << t;
        EXPECT_EQ (frame.lights[2].y, flashWhiteY) << t;
        EXPECT_EQ (frame.lights[2].brightness, 65535) << t;
        EXPECT_EQ (frame.lights[2].channelId, 12);
        EXPECT_NE (frame.lights[1].x, flashWhiteX);
    }

    ASSERT_TRUE (processor.slot->pushFrame (loudFrame()));
    const auto after = tick();
    // Tick 51 is back to the music. Colour and brightness are tested together because only the
    // pair marks the flash; the music may reach one of them.
    EXPECT_FALSE (after.lights[2].x == flashWhiteX && after.lights[2].brightness == 65535);
}

TEST_F (ChannelMatrix, OffDarkensThatLightFromTheNextTick)
{
    setBusChannels (4);
    ChannelMatrixComponent panel (processor);

    // This tick proves that all four lights are lit beforehand, so the 0 after the change comes
    // from choosing Off, and within a single tick.
    ASSERT_TRUE (processor.slot->pushFrame (loudFrame()));
    const auto lit = tick();
    for (int i = 0; i < 4; ++i)
        ASSERT_GT (lit.lights[i].brightness, 0) << i;

    panel.getContent()->getBandSelector (1).setSelectedId (offId, juce::sendNotificationSync);

    ASSERT_TRUE (processor.slot->pushFrame (loudFrame()));
    const auto next = tick();
    EXPECT_EQ (next.lights[1].brightness, 0);
    EXPECT_GT (next.lights[0].brightness, 0);
    EXPECT_GT (next.lights[2].brightness, 0);
}

} // namespace
} // namespace korvalin
