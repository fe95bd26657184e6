/*
 * Pins down how settings survive saving and loading, in the binary state block and in preset
 * files. Settings go in through the setters or a hand-built block and come back out through the
 * state tree, the processor's own fields, and the slot and buffer copies, so a test can tell which
 * of these was updated. Records are compared byte for byte. Where a layout has been through its
 * text form, the expected one is sent through the same conversion, because the text keeps less
 * than the record.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "records/text/BandConfigText.h"
#include "records/text/ChannelMapText.h"
#include "records/text/PaletteText.h"
#include "support/DefaultLayoutText.h"
#include "support/HostileFiles.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvalin
{
namespace
{

// Builds seven adjoining bands from eight edges, band i running from edges[i] to edges[i + 1]. The
// values strain the text form: 1234.5678 comes back as 1234.57. "Vocals and lead" is exactly 15
// bytes and survives whole, while the last name is cut.
BandConfig makeSevenBands()
{
    BandConfig layout;
    layout.count = 7;
    const float edges[8] { 25.0f, 80.5f, 200.0f, 640.0f, 1234.5678f, 4000.0f, 9000.0f, 18000.0f };
    const char* names[7] { "Kick", "Bass line", "Warmth", "Body", "Vocals and lead", "Air", "Sparkle beyond reach" };

    for (int i = 0; i < 7; ++i)
    {
        layout.bands[i].loHz = edges[i];
        layout.bands[i].hiHz = edges[i + 1];
        setBandName (layout.bands[i], names[i]);
    }

    return layout;
}

// The position in the list is the channel and the value is its band, so { 1, 2 } sends channel 0
// to band 1. It relies on a default-constructed map having count 0, and the caller keeps the list
// within the record's array.
ChannelMap makeMap (std::initializer_list<int> bands)
{
    ChannelMap map;

    for (const int band : bands)
        map.band[map.count++] = static_cast<int8_t> (band);

    return map;
}

Palette makePalette (std::initializer_list<uint32_t> colours)
{
    Palette palette;

    for (const auto colour : colours)
        palette.rgb[palette.count++] = colour;

    return palette;
}

// Comparing whole objects with memcmp also covers unused entries and the bytes behind a name's
// terminator. Two records are therefore equal here only if their unused parts were filled alike,
// whichever way they were made.
bool sameBytes (const BandConfig& a, const BandConfig& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
bool sameBytes (const ChannelMap& a, const ChannelMap& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
bool sameBytes (const Palette& a, const Palette& b)       { return std::memcmp (&a, &b, sizeof (a)) == 0; }

juce::MemoryBlock saveState (KorvalinSyncProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// copyState writes pending parameter values into the tree before copying it, so this text reflects
// parameter changes as well as property changes.
juce::String stateText (KorvalinSyncProcessor& processor)
{
    return processor.parameters.copyState().toXmlString();
}

// gtest builds a new fixture object for each test, and it outlives the processors declared in the
// test body, so the substituted home stays in place until they are destroyed.
class ProcessorState : public ::testing::Test
{
protected:
    test::ScopedUserHome userHome;  // keeps the bridge file, read for the default channel map, private to the test
};

//==============================================================================
TEST_F (ProcessorState, FreshStateIsMagicLengthSingleLineXmlAndZeroByte)
{
    KorvalinSyncProcessor processor;
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());

    // Eight header bytes and the closing zero make 9, so a larger block holds some text. Stopping
    // here also protects the reads at fixed offsets below.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    // The length is stored low byte first and is put together byte by byte, so the machine's own
    // byte order does not matter. It leaves out the header and the closing zero: a block of 109
    // bytes states 100.
    const uint32_t length = static_cast<uint32_t> (bytes[4]) | (static_cast<uint32_t> (bytes[5]) << 8)
                          | (static_cast<uint32_t> (bytes[6]) << 16) | (static_cast<uint32_t> (bytes[7]) << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (length));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 54);

    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");

    // Records that were never set are left out of the state instead of being written as empty
    // values. The test for missing properties depends on this when it uses a fresh state as its
    // bare block.
    for (const char* property : { "bandConfig", "channelMap", "palette" })
        EXPECT_FALSE (xml->hasAttribute (property)) << property;
}

TEST_F (ProcessorState, RoundTripThroughAFreshProcessor)
{
    const auto layout = makeSevenBands();
    const auto map = makeMap ({ 0, 6, -1, 3, 3 });
    const auto palette = makePalette ({ 0xff0000u, 0x00ff80u, 0x123456u });

    juce::MemoryBlock block;
    {
        // The source is destroyed before the restoring processor exists, so the settings cannot be
        // picked up from a live instance.
        KorvalinSyncProcessor source;
        setParameter (source, ParameterIds::sensitivity, 1.7f);
        source.setBandConfig (layout);
        source.setChannelMap (map);
        source.setPalette (palette);
        block = saveState (source);
    }

    KorvalinSyncProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // Names are cut to 15 bytes and frequencies kept to six significant digits by the text form.
    const auto expectedLayout = parseBandConfig (bandConfigToString (layout));
    EXPECT_EQ (restored.bandLayout.count, 7);
    EXPECT_TRUE (sameBytes (restored.bandLayout, expectedLayout));
    EXPECT_STREQ (restored.bandLayout.bands[4].name, "Vocals and lead");
    EXPECT_STREQ (restored.bandLayout.bands[6].name, "Sparkle beyond ");
    EXPECT_EQ (restored.bandLayout.bands[4].loHz, 1234.57f);
    // The buffer holds its own copy of the layout, so loading has to publish there as well as set
    // bandLayout.
    EXPECT_TRUE (sameBytes (restored.bandLayoutBuffer.read(), expectedLayout));

    EXPECT_TRUE (sameBytes (restored.getChannelMap(), map));
    EXPECT_TRUE (sameBytes (restored.getPalette(), palette));
    ASSERT_NE (restored.slot, nullptr);
    // The same holds for the slot: updating the state tree is not enough, as the map and palette
    // have to reach their own copies there too.
    EXPECT_TRUE (sameBytes (restored.slot->channelMaps.read(), map));
    EXPECT_TRUE (sameBytes (restored.slot->palettes.read(), palette));

    const auto* sensitivity = restored.parameters.getRawParameterValue (ParameterIds::sensitivity);
    // Unlike the records, a parameter passes through conversion to and from its range, so it is
    // compared with a small tolerance.
    EXPECT_NEAR (sensitivity->load(), 1.7f, 1.0e-4f);
}

TEST_F (ProcessorState, RejectedBlocksChangeNothing)
{
    KorvalinSyncProcessor source;
    setParameter (source, ParameterIds::sensitivity, 0.5f);
    const auto valid = saveState (source);

    // Replaces just the length field of a valid block, so a refusal can come from the length
    // alone. The low byte goes first: 0x80000000 is written as 00 00 00 80.
    auto withLength = [&valid] (uint32_t length)
    {
        auto block = valid;
        auto* bytes = static_cast<uint8_t*> (block.getData());

        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<uint8_t> (length >> (8 * i));

        return block;
    };

    // Wraps any text in a header with its true length, which leaves the magic or the XML as the
    // reason for a refusal.
    auto withText = [] (const char* magic, const juce::String& xml)
    {
        juce::MemoryBlock block;
        block.append (magic, 4);
        const auto length = static_cast<uint32_t> (xml.getNumBytesAsUTF8());
        const uint8_t lengthBytes[4] { static_cast<uint8_t> (length), static_cast<uint8_t> (length >> 8),
                                       static_cast<uint8_t> (length >> 16), static_cast<uint8_t> (length >> 24) };
        block.append (lengthBytes, 4);
        block.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        block.append ("", 1);
        return block;
    };

    // The text begins behind the eight header bytes, and this constructor reads up to the zero
    // that closes the block.
    const auto paramsText = juce::String (static_cast<const char*> (valid.getData()) + 8);

    // The size is what the call is told, which need not match the block. A value of -2 stands for
    // the block's real size, while -1 is passed on as it is to try a negative size.
    struct Case { const char* name; juce::MemoryBlock block; int size; };
    const Case cases[] {
        { "empty", {}, 0 },
        { "header only (8 bytes)", valid, 8 },
        { "negative size", valid, -1 },
        { "other magic", withText ("VC1!", paramsText), -2 },
        { "length 0", withLength (0), -2 },
        { "length above 2^31 - 1", withLength (0x80000000u), -2 },
        { "length 0xffffffff", withLength (0xffffffffu), -2 },
        { "not XML", withText ("VC2!", "just some text"), -2 },
        { "truncated XML", withText ("VC2!", paramsText.substring (0, 40)), -2 },
        { "another root", withText ("VC2!", "<STATE sensitivity=\"0.5\"/>"), -2 },
        { "root whose name only starts like the tree", withText ("VC2!", "<PARAMSX/>"), -2 },
    };

    // The target holds a layout and a palette that the source never had, so a block accepted by
    // mistake would show. The source's state has no palette, for example, and loading it would
    // clear this one.
    KorvalinSyncProcessor target;
    target.setBandConfig (makeSevenBands());
    target.setPalette (makePalette ({ 0x010203u }));
    const auto before = stateText (target);
    const auto layoutBefore = target.bandLayout;

    // One target takes the cases in turn. As each must leave it untouched, the same "before" text
    // serves throughout.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int size = c.size == -2 ? static_cast<int> (c.block.getSize()) : c.size;
        target.setStateInformation (c.block.getSize() > 0 ? c.block.getData() : nullptr, size);
        EXPECT_EQ (stateText (target), before);
        EXPECT_TRUE (sameBytes (target.bandLayout, layoutBefore));
    }

    // A positive size does not make a null pointer readable, so the pointer has to be checked on
    // its own.
    target.setStateInformation (nullptr, 100);
    EXPECT_EQ (stateText (target), before);
}

TEST_F (ProcessorState, RootNameIgnoresCaseAndLengthIsLimitedToTheBlock)
{
    KorvalinSyncProcessor target;

    // Ignoring case still means comparing the whole name: "params" is taken here, while "PARAMSX"
    // is refused in the test above.
    const juce::String lowerCase ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <params palette=\"1:00ff00\"/>");
    juce::MemoryBlock block ("VC2!", 4);
    // Read low byte first this is 0x7fffffff, the largest length that is still positive as a
    // signed 32-bit number. One more is refused as a damaged length, whereas this one is cut down
    // to the block.
    const uint8_t hugeLength[4] { 0xff, 0xff, 0xff, 0x7f };  // far beyond the block: only the block is read
    block.append (hugeLength, 4);
    // No zero follows the text here, so the reader has to stop at the end given by the block's
    // size.
    block.append (lowerCase.toRawUTF8(), lowerCase.getNumBytesAsUTF8());

    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_TRUE (sameBytes (target.getPalette(), makePalette ({ 0x00ff00u })));
    EXPECT_TRUE (sameBytes (target.slot->palettes.read(), makePalette ({ 0x00ff00u })));
}

TEST_F (ProcessorState, MalformedUtf8InTheStateIsRepairedNotRefused)
{
    KorvalinSyncProcessor target;
    // In the name, 0xff can never start a character, and 0xe0 0xa0 begins a three-byte one that
    // the quote cuts short. Each of the three bytes turns into U+FFFD, giving a name of 3 + 9 = 12
    // bytes, which fits. The palette's bad bytes are repaired too, and the colour still reads as
    // 0x12, so the replacements before the digits do not spoil it.
    const char xml[] = "<PARAMS bandConfig=\"1;10,20,Bad\xff\xe0\xa0\" palette=\"1:\xf4\x90 12\"/>";
    juce::MemoryBlock block ("VC2!", 4);
    // Filling one length byte is enough while the text stays below 256 bytes. The literal's own
    // zero is left out of the length but appended below, where it closes the block.
    const uint8_t length[4] { static_cast<uint8_t> (sizeof (xml) - 1), 0, 0, 0 };
    block.append (length, 4);
    block.append (xml, sizeof (xml));

    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (target.bandLayout.count, 1);
    EXPECT_EQ (target.bandLayout.bands[0].hiHz, 20.0f);
    EXPECT_STREQ (target.bandLayout.bands[0].name, "Bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ (target.getPalette().rgb[0], 0x12u);
}

TEST_F (ProcessorState, NonCharactersThatTheFrameworkWroteAreReadAsWrittenFromStatesAndPresets)
{
    // The framework's writer turns U+FFFE and U+FFFF into character references that XML 1.0 refuses; an
    // older build read them back, so states and presets holding them keep their settings.
    const auto written = juce::String::fromUTF8 ("a\xef\xbf\xbe" "b\xef\xbf\xbf" "c");
    // The same name in three spellings: decimal references (65534 is 0xFFFE), hexadecimal ones in
    // upper and lower case, and the raw bytes. The raw literal is split before "b" because that
    // letter would otherwise be read as another digit of the hex escape.
    const char* const bandNames[] { "a&#65534;b&#65535;c", "a&#xFFFE;b&#xffff;c", "a\xef\xbf\xbe" "b\xef\xbf\xbf" "c" };

    for (const auto* bandName : bandNames)
    {
        SCOPED_TRACE (bandName);
        const auto xml = juce::String::fromUTF8 ("<PARAMS bandConfig=\"1;10,20,") + juce::String::fromUTF8 (bandName)
                       + "\" palette=\"1:00ff00\"/>";

        KorvalinSyncProcessor fromState;
        const auto block = test::asBinaryState (juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8()));
        fromState.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (juce::String::fromUTF8 (fromState.bandLayout.bands[0].name), written);
        EXPECT_EQ (fromState.getPalette().rgb[0], 0x00ff00u);

        ASSERT_TRUE (KorvalinSyncProcessor::getPresetsFolder().createDirectory());
        // The file is overwritten on each pass, so the preset holds the spelling being tested.
        ASSERT_TRUE (KorvalinSyncProcessor::getPresetsFolder().getChildFile ("Older.xml").replaceWithText (xml));
        KorvalinSyncProcessor fromPreset;
        ASSERT_TRUE (fromPreset.loadPreset ("Older"));
        EXPECT_EQ (juce::String::fromUTF8 (fromPreset.bandLayout.bands[0].name), written);

        // What was read saves and reads again unchanged.
        KorvalinSyncProcessor again;
        const auto saved = saveState (fromState);
        again.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_TRUE (sameBytes (again.bandLayout, fromState.bandLayout));
    }
}

// Pasted bytes can decode to a surrogate or to a value above U+10FFFF, which the framework writes as a
// character reference XML refuses, so the whole tree would read as damaged. Such a band name is stored
// repaired, each of its bytes as U+FFFD as the readers repair them, and every other setting reads back.
TEST_F (ProcessorState, ABandNameNoUtf8TextHoldsIsStoredRepairedWithEveryOtherSettingInStatesAndPresets)
{
    struct Case
    {
        const char* what;
        juce::juce_wchar character;
        int bytes;  // the character's bytes as the framework holds it, each read back as U+FFFD
    };

    // The byte counts follow the UTF-8 pattern carried past its legal range: 0xd800 takes three
    // bytes and 0x110000 takes four.
    const Case cases[] {
        { "a surrogate", 0xd800, 3 },
        { "a value above U+10FFFF", 0x110000, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::juce_wchar raw[] { 'H', 'i', c.character, '!', 0 };
        auto layout = makeSevenBands();
        setBandName (layout.bands[1], juce::String (juce::CharPointer_UTF32 (raw)));

        KorvalinSyncProcessor source;
        setParameter (source, ParameterIds::sensitivity, 1.7f);
        source.setBandConfig (layout);
        source.setChannelMap (makeMap ({ 0, 6, 3 }));
        source.setPalette (makePalette ({ 0x00ff80u }));

        auto expectedLayout = parseBandConfig (bandConfigToString (makeSevenBands()));
        // The expected layout starts from the text form because the other six bands are compared
        // as well. U+FFFD itself takes three bytes, so the longer case gives 2 + 4 * 3 + 1 = 15
        // bytes, exactly the most a name keeps, and the "!" just survives.
        setBandName (expectedLayout.bands[1], "Hi" + juce::String::repeatedString (juce::String::charToString (0xfffd), c.bytes) + "!");

        // State and preset are held to the same check, so neither route can drop a setting that
        // the other keeps.
        const auto expectEverySetting = [&] (KorvalinSyncProcessor& restored)
        {
            EXPECT_NEAR (restored.parameters.getRawParameterValue (ParameterIds::sensitivity)->load(), 1.7f, 1.0e-4f);
            EXPECT_TRUE (sameBytes (restored.bandLayout, expectedLayout)) << restored.bandLayout.bands[1].name;
            EXPECT_TRUE (sameBytes (restored.getChannelMap(), makeMap ({ 0, 6, 3 })));
            EXPECT_TRUE (sameBytes (restored.getPalette(), makePalette ({ 0x00ff80u })));
        };

        KorvalinSyncProcessor fromState;
        const auto block = saveState (source);
        fromState.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        expectEverySetting (fromState);

        // A preset reported saved loads as saved.
        ASSERT_TRUE (source.savePreset ("Pasted").wasOk());
        KorvalinSyncProcessor fromPreset;
        ASSERT_TRUE (fromPreset.loadPreset ("Pasted"));
        expectEverySetting (fromPreset);
    }
}

TEST_F (ProcessorState, MissingPropertiesKeepLayoutAndRoutingButNotThePalette)
{
    juce::MemoryBlock bare;
    {
        KorvalinSyncProcessor fresh;
        bare = saveState (fresh);
    }

    const auto layout = makeSevenBands();
    const auto map = makeMap ({ 1, 2 });

    KorvalinSyncProcessor processor;
    processor.setBandConfig (layout);
    processor.setChannelMap (map);
    processor.setPalette (makePalette ({ 0xabcdefu }));
    // Reading the slot first proves that the palette had arrived, so the count of 0 found later is
    // the result of loading and not of a palette that was never published.
    ASSERT_TRUE (sameBytes (processor.slot->palettes.read(), makePalette ({ 0xabcdefu })));

    processor.setStateInformation (bare.getData(), static_cast<int> (bare.getSize()));

    // The layout and the slot's map stay in use, but the routing is gone from the state. That is
    // why getChannelMap falls back to the default spread below while the slot still holds { 1, 2
    // }.
    EXPECT_TRUE (sameBytes (processor.bandLayout, layout));
    EXPECT_TRUE (sameBytes (processor.slot->channelMaps.read(), map));
    EXPECT_EQ (processor.slot->palettes.read().count, 0);
    EXPECT_EQ (processor.getPalette().count, 0);

    // Without a saved routing the map is the even spread over the known channels (none here).
    ASSERT_EQ (processor.bus->getBridgeSettings().channelCount, 0);
    EXPECT_EQ (processor.getChannelMap().count, 0);
}

TEST_F (ProcessorState, ShrinkingTheLayoutMovesRoutedChannelsToTheLastBand)
{
    KorvalinSyncProcessor processor;
    auto threeBands = makeDefaultBandConfig();
    threeBands.count = 3;

    // The routing must be in place before the layout shrinks, since setBandConfig is what moves
    // it. With three bands the last index is 2, so 5 becomes 2, the entries 0 and 2 stay, and -1
    // is left alone. The stored text puts the count first: "4:0,2,2,-1".
    processor.setChannelMap (makeMap ({ 0, 5, 2, -1 }));
    (void) processor.slot->channelMaps.read();

    processor.setBandConfig (threeBands);
    EXPECT_EQ (processor.parameters.state.getProperty ("channelMap").toString(), "4:0,2,2,-1");
    EXPECT_TRUE (sameBytes (processor.slot->channelMaps.read(), makeMap ({ 0, 2, 2, -1 })));
    EXPECT_TRUE (sameBytes (processor.bandLayoutBuffer.read(), threeBands));
    EXPECT_EQ (processor.parameters.state.getProperty ("bandConfig").toString(),
               test::getDefaultNamedLayoutText ({ "20", "60", "250", "500" }));

    // A map that still fits is not published again: the slot keeps what it last received.
    const auto published = makeMap ({ 1 });
    processor.setChannelMap (published);
    // Writing the property directly goes round setChannelMap, so the state and the slot now
    // differ. If setBandConfig published the map again, the slot would change to { 0, 1 } and the
    // check below would notice.
    processor.parameters.state.setProperty ("channelMap", "2:0,1", nullptr);
    processor.setBandConfig (threeBands);
    EXPECT_TRUE (sameBytes (processor.slot->channelMaps.read(), published));
    EXPECT_EQ (processor.parameters.state.getProperty ("channelMap").toString(), "2:0,1");
}

TEST_F (ProcessorState, SettingTheLayoutWithoutARoutingCreatesNone)
{
    KorvalinSyncProcessor processor;
    processor.setBandConfig (makeSevenBands());
    // A routing written here would count as saved and win over the default spread, which would
    // then no longer follow the channels in the bridge file.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("channelMap"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("palette"));
}

TEST_F (ProcessorState, ListenersHearOnlyChangedText)
{
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    };

    KorvalinSyncProcessor processor;
    Counter counter;
    processor.parameters.state.addListener (&counter);

    processor.setPalette (makePalette ({ 0xff0000u }));
    processor.setPalette (makePalette ({ 0xff0000u }));
    processor.setChannelMap (makeMap ({ 1, 2 }));
    processor.setChannelMap (makeMap ({ 1, 2 }));
    // Setting a ValueTree property to an equal value sends no notification, so four calls with two
    // distinct texts give two changes.
    EXPECT_EQ (counter.changes, 2);

    // The counter is declared after the processor and is destroyed before it, so it has to leave
    // the listener list first.
    processor.parameters.state.removeListener (&counter);
}

TEST_F (ProcessorState, DefaultChannelMapSpreadsBandsEvenlyOverTheFileChannels)
{
    KorvalinSyncProcessor processor;
    ASSERT_EQ (processor.bus->getBridgeSettings().channelCount, 0);

    auto writeIds = [this] (int count)
    {
        juce::String ids;

        for (int i = 0; i < count; ++i)
            ids << (i > 0 ? "," : "") << i;

        // The folder has to exist before the file can be written into it.
        userHome.getProductFolder().createDirectory();
        userHome.getProductFolder().getChildFile ("bridge.json").replaceWithText ("{\"channelIds\":[" + ids + "]}");
    };

    // The file appears after the processor was built, so getChannelMap has to take notice of it
    // when called and cannot rely on what was known at construction.
    writeIds (10);
    const auto map = processor.getChannelMap();
    ASSERT_EQ (map.count, 10);
    // The values match i * 6 / 10 rounded down, for bands 0 to 5: channel 4 gives 2.4 and lands in
    // band 2, channel 5 gives exactly 3.
    const int expected[10] { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5 };

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (map.band[i], expected[i]) << i;

    // Seventy ids are more than a map takes, so the count stops at 64. The last entry still
    // reaches the top band: 63 * 6 / 64 is 5.9, rounded down to 5.
    writeIds (70);
    const auto limited = processor.getChannelMap();
    EXPECT_EQ (limited.count, 64);
    EXPECT_EQ (limited.band[63], 5);

    // A saved routing wins over the spread.
    processor.setChannelMap (makeMap ({ 4 }));
    EXPECT_TRUE (sameBytes (processor.getChannelMap(), makeMap ({ 4 })));
}

} // namespace
} // namespace korvalin
