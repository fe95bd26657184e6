/*
 * Checks that the plug-in's saved state survives a round trip through the built VST3 bundle, and
 * that a rejected state leaves the settings as they were. The helpers unwrap the host's XML down
 * to the processor's own block, or put a chosen component state into an existing host state. The
 * tests make known states with an in-process processor, push them through loaded instances and
 * compare the XML that comes back. A live instance's state has to be taken first, since it serves
 * as the envelope for each injected one.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "records/text/BandConfigText.h"
#include "support/HostileFiles.h"
#include "support/PluginLoader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvalin
{
namespace
{

const juce::File bundle { KORVALIN_VST3_BUNDLE };

/** The component state as the host carries it: the base64 "IComponent" element of the host's XML. */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    // A state that does not parse, or that has no such element, leaves the block empty, and
    // innerXml then turns that into an empty string.
    if (const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* element = head->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

// Swaps only the component text and keeps the rest of the host's XML, so the envelope stays well
// formed whatever the component holds. An unreadable host state gives an empty block.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    juce::MemoryBlock result;

    if (head == nullptr)
        return result;

    if (auto* element = head->getChildByName ("IComponent"))
    {
        // The old base64 is itself a text child; left in place, it would be read back joined to
        // the new text as one string.
        element->deleteAllChildElements();
        element->addTextElement (component.toBase64Encoding());
    }

    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

/** The processor's "VC2!" block inside the component state, which the wrapper may have put inside a
    compatibility chunk of its own; empty when there is none. */
juce::MemoryBlock processorStateIn (const juce::MemoryBlock& component)
{
    const auto* bytes = static_cast<const char*> (component.getData());

    // Nine bytes are the least a block can take: four of magic, four of length and a closing zero.
    // Adding to i, rather than subtracting from the unsigned size, keeps a component under nine
    // bytes from wrapping round.
    for (size_t i = 0; i + 9 <= component.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return juce::MemoryBlock (bytes + i, component.getSize() - i);

    return {};
}

// Gives text to compare instead of bytes, because the block from processorStateIn runs to the end
// of the component and can include bytes that follow the XML.
juce::String innerXml (const juce::MemoryBlock& component)
{
    const auto state = processorStateIn (component);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
        return xml->toString();

    return {};
}

class PluginState : public ::testing::Test
{
protected:
    static juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    static void load (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
    {
        plugin.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
};

TEST_F (PluginState, TheHostCarriesTheBinaryStateWithItsThreeProperties)
{
    auto first = testing::loadVst3 (bundle);
    auto second = testing::loadVst3 (bundle);
    ASSERT_NE (first.instance, nullptr) << first.error;
    ASSERT_NE (second.instance, nullptr) << second.error;

    // The plug-in's own state, as the host received it, holds the "VC2!" block with its length and zero byte.
    const auto freshState = processorStateIn (componentStateOf (hostStateOf (*first.instance)));
    ASSERT_GT (freshState.getSize(), 9u);
    const auto* fresh = static_cast<const uint8_t*> (freshState.getData());
    const auto length = juce::ByteOrder::littleEndianInt (fresh + 4);
    // Has to hold before the next line indexes the closing zero: eight header bytes, the text and
    // one zero make length + 9.
    ASSERT_LE (length + 9u, freshState.getSize());
    EXPECT_EQ (fresh[8 + length], 0);
    EXPECT_TRUE (innerXml (freshState).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (innerXml (freshState).contains ("<PARAMS"));

    // A state with a seven-band layout, a routing and a palette, made by the processor code itself.
    BandConfig layout = makeDefaultBandConfig();
    layout.count = 7;
    layout.bands[6] = { 20000.0f, 22050.0f, {} };
    setBandName (layout.bands[6], "Ultra");

    juce::MemoryBlock saved;
    {
        KorvalinSyncProcessor source;
        source.setBandConfig (layout);
        source.setChannelMap ({ 3, { 6, -1, 2 } });
        source.setPalette ({ 2, { 0xff0000u, 0x00ff80u } });
        auto* sensitivity = source.parameters.getParameter (ParameterIds::sensitivity);
        sensitivity->setValueNotifyingHost (sensitivity->convertTo0to1 (2.5f));
        source.getStateInformation (saved);
    }

    // Through the host into the first instance (as a plain component state), out of it in the wrapper's
    // own form, and through the host into a second instance.
    load (*first.instance, withComponentState (hostStateOf (*first.instance), saved));
    const auto firstState = hostStateOf (*first.instance);
    load (*second.instance, firstState);
    const auto secondComponent = componentStateOf (hostStateOf (*second.instance));

    const auto secondState = processorStateIn (secondComponent);
    ASSERT_GT (secondState.getSize(), 9u);
    EXPECT_EQ (innerXml (secondComponent), innerXml (componentStateOf (firstState)));

    KorvalinSyncProcessor restored;
    restored.setStateInformation (secondState.getData(), static_cast<int> (secondState.getSize()));
    EXPECT_EQ (bandConfigToString (restored.bandLayout), bandConfigToString (layout));
    EXPECT_EQ (restored.getChannelMap().count, 3);
    EXPECT_EQ (restored.getChannelMap().band[0], 6);
    EXPECT_EQ (restored.getChannelMap().band[1], -1);
    EXPECT_EQ (restored.getPalette().count, 2);
    EXPECT_EQ (restored.getPalette().rgb[1], 0x00ff80u);
    EXPECT_NEAR (restored.parameters.getRawParameterValue (ParameterIds::sensitivity)->load(), 2.5f, 1.0e-3f);

    // The host's view of the parameter follows the restored state.
    auto* hostSensitivity = second.instance->getParameters()[0];
    // Repeats the parameter's own range, so the two must change together. With the skew of 0.4,
    // 2.5 maps to ((2.5 - 0.1) / 7.9) ^ 0.4, about 0.621.
    const juce::NormalisableRange<float> range (0.1f, 8.0f, 0.001f, 0.4f);
    EXPECT_NEAR (hostSensitivity->getValue(), range.convertTo0to1 (2.5f), 1.0e-4f);
}

TEST_F (PluginState, TheHostIgnoresAStateThePluginRejects)
{
    auto plugin = testing::loadVst3 (bundle);
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    const auto before = hostStateOf (*plugin.instance);
    // Two unreadable states would both give an empty string and compare equal, so this first
    // proves there is real XML to compare.
    ASSERT_TRUE (innerXml (componentStateOf (before)).contains ("<PARAMS"));
    // The size is given because the literal holds zero bytes that would end a plain C string
    // early: four of magic, four of length, four characters and a zero make 13.
    juce::MemoryBlock wrongMagic ("VC1!\x05\0\0\0<x/>\0", 13);
    load (*plugin.instance, withComponentState (before, wrongMagic));

    EXPECT_EQ (innerXml (componentStateOf (hostStateOf (*plugin.instance))), innerXml (componentStateOf (before)));
}

TEST_F (PluginState, TheHostSurvivesHostileStatesAndThePluginKeepsItsSettings)
{
    auto plugin = testing::loadVst3 (bundle);
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;

    juce::MemoryBlock own;
    {
        KorvalinSyncProcessor source;
        // The settings differ from a fresh instance's, so a fall back to defaults would show up as
        // a change.
        source.setPalette ({ 1, { 0x123456u } });
        auto* sensitivity = source.parameters.getParameter (ParameterIds::sensitivity);
        sensitivity->setValueNotifyingHost (sensitivity->convertTo0to1 (2.5f));
        source.getStateInformation (own);
    }

    const auto empty = hostStateOf (*plugin.instance);
    load (*plugin.instance, withComponentState (empty, own));
    const auto before = hostStateOf (*plugin.instance);
    ASSERT_TRUE (innerXml (componentStateOf (before)).contains ("palette=\"1:123456\""));

    for (const auto& hostile : test::hostileSavedTrees())
    {
        SCOPED_TRACE (hostile.fault);
        // Only the component is hostile; the envelope stays valid. The same instance takes the
        // states in turn, so damage left by an earlier one would show too.
        load (*plugin.instance, withComponentState (before, test::asBinaryState (hostile.bytes)));
        EXPECT_EQ (innerXml (componentStateOf (hostStateOf (*plugin.instance))), innerXml (componentStateOf (before)));
    }

    // A value that is not a number becomes the parameter's default, for the host as for the plug-in.
    const juce::String odd ("<PARAMS palette=\"1:123456\"><PARAM id=\"sensitivity\" value=\"nan\"/></PARAMS>");
    load (*plugin.instance, withComponentState (before, test::asBinaryState (juce::MemoryBlock (odd.toRawUTF8(), odd.getNumBytesAsUTF8()))));
    auto* hostSensitivity = plugin.instance->getParameters()[0];
    const juce::NormalisableRange<float> range (0.1f, 8.0f, 0.001f, 0.4f);
    // 1.0 maps to (0.9 / 7.9) ^ 0.4, about 0.419, well away from the 0.621 of the 2.5 loaded
    // before, so a value merely left alone would fail.
    EXPECT_NEAR (hostSensitivity->getValue(), range.convertTo0to1 (1.0f), 1.0e-4f);
    EXPECT_FALSE (innerXml (componentStateOf (hostStateOf (*plugin.instance))).containsIgnoreCase ("nan"));
}

} // namespace
} // namespace korvalin
