/*
 * Feeds damaged, oversized and non-finite saved settings to the processor through both ways in,
 * the host's binary state and a preset file. The fixture first moves the settings away from their
 * defaults and can join everything a load could touch into one string. A refused load must leave
 * that string exactly as it was. Input that is accepted must still end in finite parameters, a
 * finite saved state and finite analysis results.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/files/SafeXmlReading.h"
#include "records/text/BandConfigText.h"
#include "records/text/ChannelMapText.h"
#include "records/text/PaletteText.h"
#include "support/HostileFiles.h"
#include "support/ProcessorFeeding.h"
#include "support/ScopedUserHome.h"
#include "support/SignalGenerators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin
{
namespace
{

/** A processor holding settings of its own, so that a load that changed anything shows. */
class HostileSavedTrees : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values set here differ from what a load would bring, so a partly applied tree or a
        // reset to defaults shows up in settings().
        processor.prepareToPlay (48000.0, 512);
        setParameter (processor, ParameterIds::sensitivity, 2.5f);
        setParameter (processor, ParameterIds::dynamics, 0.2f);
        auto layout = makeDefaultBandConfig();
        layout.count = 3;
        processor.setBandConfig (layout);
        processor.setChannelMap ({ 2, { 2, 0 } });
        processor.setPalette ({ 1, { 0x123456u } });
    }

    /** Everything a load could change: the tree, the three records and what the bus was handed. */
    juce::String settings()
    {
        // The band layout appears twice, once from the processor's own copy and once from the
        // buffer, so a load that updated just one of them is caught too.
        return processor.parameters.copyState().toXmlString() + bandConfigToString (processor.bandLayout)
             + bandConfigToString (processor.bandLayoutBuffer.read()) + channelMapToString (processor.slot->channelMaps.read())
             + paletteToString (processor.slot->palettes.read());
    }

    // A failed ASSERT leaves only this helper, not the calling test, though the failure is still
    // recorded.
    void writePreset (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto folder = KorvalinSyncProcessor::getPresetsFolder();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile (name + ".xml").replaceWithData (bytes.getData(), bytes.getSize()));
    }

    void loadState (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    // The id must belong to a registered parameter: the lookup gives null for an unknown one, and
    // it is dereferenced here.
    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Declared before the processor, so it is built first and destroyed last, and covers the
    // processor's whole life.
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
};

TEST_F (HostileSavedTrees, AreRefusedByStateAndPresetLoadsLeavingEverySetting)
{
    // Taken once, before the loop, so that each file is compared with the original settings and
    // small changes cannot build up unseen.
    const auto before = settings();

    for (const auto& file : test::hostileSavedTrees())
    {
        SCOPED_TRACE (file.fault);

        loadState (test::asBinaryState (file.bytes));
        EXPECT_EQ (settings(), before);

        writePreset ("Hostile", file.bytes);
        EXPECT_FALSE (processor.loadPreset ("Hostile"));
        EXPECT_EQ (settings(), before);
    }
}

TEST_F (HostileSavedTrees, ATreeBeyondTheSizeLimitIsRefusedWhateverItHolds)
{
    const auto before = settings();

    // A valid tree padded with white space to one byte over the limit.
    const juce::String tree ("<PARAMS palette=\"1:ff0000\"/>");
    // The tree is plain ASCII, so its length in characters is also its size in bytes. It has 28,
    // which makes the padding maxBytes - 27 and the whole text maxBytes + 1.
    const auto padding = juce::String::repeatedString (" ", static_cast<int> (SavedTreeLimits::maxBytes) - tree.length() + 1);
    const auto text = tree + padding;
    const juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    loadState (test::asBinaryState (bytes));
    EXPECT_EQ (settings(), before);
    writePreset ("Long", bytes);
    EXPECT_FALSE (processor.loadPreset ("Long"));
    EXPECT_EQ (settings(), before);

    // At the limit it is taken.
    const auto fitting = tree + padding.dropLastCharacters (1);
    writePreset ("Fits", juce::MemoryBlock (fitting.toRawUTF8(), fitting.getNumBytesAsUTF8()));
    EXPECT_TRUE (processor.loadPreset ("Fits"));
    EXPECT_EQ (processor.getPalette().rgb[0], 0xff0000u);
}

TEST_F (HostileSavedTrees, ValuesThatAreNotFiniteReadAsTheDefaultAndAreNeverSavedAgain)
{
    // The last two are finite as double but beyond the float range of about 3.4e38, so they turn
    // infinite only when narrowed.
    const char* const values[] { "nan", "NaN", "inf", "-inf", "1e39", "-1e300" };

    for (const auto* written : values)
    {
        SCOPED_TRACE (written);
        setParameter (processor, ParameterIds::sensitivity, 2.5f);
        setParameter (processor, ParameterIds::dynamics, 0.2f);

        // The valid dynamics value beside the odd one shows that the rest of the tree is still
        // applied: it has to move from 0.2 to 0.5.
        const auto tree = juce::String ("<PARAMS><PARAM id=\"sensitivity\" value=\"") + written
                        + "\"/><PARAM id=\"dynamics\" value=\"0.5\"/></PARAMS>";
        const juce::MemoryBlock bytes (tree.toRawUTF8(), tree.getNumBytesAsUTF8());

        loadState (test::asBinaryState (bytes));
        EXPECT_FLOAT_EQ (value (ParameterIds::sensitivity), 1.0f);
        EXPECT_FLOAT_EQ (value (ParameterIds::dynamics), 0.5f);

        // Moved off the default again, or the 1.0 left by the state load would pass for the result
        // of the preset load.
        setParameter (processor, ParameterIds::sensitivity, 2.5f);
        writePreset ("Odd", bytes);
        ASSERT_TRUE (processor.loadPreset ("Odd"));
        EXPECT_FLOAT_EQ (value (ParameterIds::sensitivity), 1.0f);

        // The next save writes the default, and the analysis stays finite.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto savedXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
        ASSERT_NE (savedXml, nullptr);
        for (auto* parameter : savedXml->getChildIterator())
            EXPECT_LE (std::abs (parameter->getDoubleAttribute ("value")), 1.0e6) << parameter->toString();

        // 48000 / 4 is 12000 samples, a quarter of a second at the prepared rate.
        const auto frames = feedProcessor (processor, signals::sine (48000.0, 110.0, 0.5f, 48000 / 4));
        // Must stop the test here, as back() on an empty container is undefined.
        ASSERT_FALSE (frames.empty());
        for (const auto& band : frames.back().bands)
            EXPECT_TRUE (std::isfinite (band.raw) && std::isfinite (band.level));
    }
}

} // namespace
} // namespace korvalin
