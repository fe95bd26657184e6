/*
 * Saves and restores the processor's settings and keeps three text properties of the parameter
 * tree (band layout, channel map, palette) in step with their live copies. Host state and presets
 * both end in replaceStateFrom, which swaps the tree and then re-applies the properties. The
 * setters work the other way, updating the live copy and writing its text into the tree. The
 * layout reaches the audio thread through bandLayoutBuffer, while map and palette go to the bus
 * slot when there is one.
 */
#include "processor/FiniteParameterValues.h"
#include "processor/KorvalinSyncProcessor.h"
#include "processor/StatePropertyIds.h"
#include "processor/files/SafeXmlReading.h"
#include "processor/files/SavedTreeWriting.h"
#include "records/text/BandConfigText.h"
#include "records/text/ChannelMapText.h"
#include "records/text/PaletteText.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

namespace
{
    juce::String getRootText (const juce::ValueTree& state, const char* property)
    {
        return state.getProperty (property).toString();
    }
}

void KorvalinSyncProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState writes every parameter's current value into the copy under the tree's lock.
    if (const auto xml = createSavedTreeXml (parameters.copyState()))
        copyXmlToBinary (*xml, destData);
}

void KorvalinSyncProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Layout of the block that copyXmlToBinary writes: four bytes of magic, four of little-endian
    // text length, then the XML text. Hence the text starts at byte 8 and a block of 8 bytes or
    // fewer holds none.
    constexpr uint32_t magic = 0x21324356;  // "VC2!"

    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return;

    // Read as signed, so a length of 2^31 or more turns negative and is refused. With a block of
    // 108 bytes, a claim of 500 is cut to the 100 that exist.
    const auto claimed = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (claimed <= 0)
        return;

    // Only the block itself is read, whatever length it claims.
    const auto length = static_cast<size_t> (juce::jmin (sizeInBytes - 8, claimed));

    if (length > SavedTreeLimits::maxBytes)
        return;

    // The host hands back whatever it stored: the text is repaired, then read within the saved tree's limits.
    const auto text = textFromUtf8Bytes (bytes + 8, length);

    if (const auto xml = readSavedTreeXml (text))
        replaceStateFrom (*xml);
}

bool KorvalinSyncProcessor::replaceStateFrom (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml (xml);
    // Must precede replaceState, which passes the tree's values on to the parameters. The three
    // apply calls must follow it, as they read the new tree.
    makeParameterValuesFinite (tree, parameters);
    parameters.replaceState (tree);
    applyBandConfigFromState();
    applyChannelMapFromState();
    applyPaletteFromState();
    return true;
}

void KorvalinSyncProcessor::applyBandConfigFromState()
{
    const auto text = getRootText (parameters.state, StatePropertyIds::bandConfig);

    // A state without a layout leaves the current one in force.
    if (text.isEmpty())
        return;

    bandLayout = parseBandConfig (text);
    bandLayoutBuffer.write (bandLayout);
}

void KorvalinSyncProcessor::applyChannelMapFromState()
{
    const auto text = getRootText (parameters.state, StatePropertyIds::channelMap);

    if (text.isNotEmpty() && slot != nullptr)
        slot->channelMaps.write (parseChannelMap (text));
}

void KorvalinSyncProcessor::applyPaletteFromState()
{
    if (slot == nullptr)
        return;

    // Unlike the layout and the routing, a state without a palette returns the bus to the default colours.
    const auto text = getRootText (parameters.state, StatePropertyIds::palette);
    slot->palettes.write (text.isNotEmpty() ? parsePalette (text) : Palette {});
}

void KorvalinSyncProcessor::setBandConfig (const BandConfig& layout)
{
    // The new layout is stored before the routing is looked at, and a tree without a saved map
    // needs no rerouting, because getChannelMap derives one from bandLayout.
    bandLayout = layout;
    bandLayoutBuffer.write (bandLayout);
    parameters.state.setProperty (StatePropertyIds::bandConfig, bandConfigToString (bandLayout), nullptr);

    if (! parameters.state.hasProperty (StatePropertyIds::channelMap))
        return;

    // Channels routed to a band that no longer exists move to the new last band.
    auto map = parseChannelMap (getRootText (parameters.state, StatePropertyIds::channelMap));
    // Going from 8 bands to 5 makes this 4, so a channel on band 6 moves to band 4. Channels at or
    // below it keep their value, and an unchanged map is not written again.
    const int lastBand = layout.count - 1;
    bool changed = false;

    for (int i = 0; i < map.count; ++i)
    {
        if (map.band[i] > lastBand)
        {
            map.band[i] = static_cast<int8_t> (lastBand);
            changed = true;
        }
    }

    if (changed)
        setChannelMap (map);
}

ChannelMap KorvalinSyncProcessor::getChannelMap() const
{
    const auto text = getRootText (parameters.state, StatePropertyIds::channelMap);

    if (text.isNotEmpty())
        return parseChannelMap (text);

    // No routing saved yet: spread the layout's bands evenly over the known channels.
    const int channels = juce::jlimit (0, maxChannels, getChannelCount());
    // At least one band, so an empty layout routes every channel to band 0.
    const int bands = juce::jmax (static_cast<int> (bandLayout.count), 1);

    ChannelMap spread;
    spread.count = channels;

    // Multiplying before dividing gives even groups and never exceeds the last band: 4 bands over
    // 10 channels give 0 0 0 1 1 2 2 2 3 3. The spread is returned without being saved, so it
    // follows later changes of layout or channel count.
    for (int i = 0; i < channels; ++i)
        spread.band[i] = static_cast<int8_t> (bands * i / juce::jmax (channels, 1));

    return spread;
}

// The tree is written even without a slot, so the routing is still saved and getChannelMap returns
// it. The null argument keeps the change out of any undo history.
void KorvalinSyncProcessor::setChannelMap (const ChannelMap& map)
{
    if (slot != nullptr)
        slot->channelMaps.write (map);

    parameters.state.setProperty (StatePropertyIds::channelMap, channelMapToString (map), nullptr);
}

Palette KorvalinSyncProcessor::getPalette() const
{
    const auto text = getRootText (parameters.state, StatePropertyIds::palette);
    return text.isNotEmpty() ? parsePalette (text) : Palette {};
}

void KorvalinSyncProcessor::setPalette (const Palette& palette)
{
    if (slot != nullptr)
        slot->palettes.write (palette);

    parameters.state.setProperty (StatePropertyIds::palette, paletteToString (palette), nullptr);
}

} // namespace korvalin
