// Feeds arbitrary bytes to the processor's state loader and to the three string-property parsers.
// The first byte picks the target; for the state loader it can also wrap the rest in a valid header,
// so that the XML reading behind the header is reached as often as the header checks.
#include "processor/KorvalinSyncProcessor.h"
#include "records/text/BandConfigText.h"
#include "records/text/ChannelMapText.h"
#include "records/text/PaletteText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

korvalin::KorvalinSyncProcessor& getProcessor()
{
    // Kept for the whole run: JUCE's message thread objects and the processor are created once.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new korvalin::KorvalinSyncProcessor();
    juce::ignoreUnused (initialiser);
    return *processor;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}

template <typename Record>
bool sameBytes (const Record& a, const Record& b)
{
    return std::memcmp (&a, &b, sizeof (Record)) == 0;
}

void loadState (const uint8_t* data, size_t size, bool wrap)
{
    auto& processor = getProcessor();

    if (wrap)
    {
        juce::MemoryBlock block ("VC2!", 4);
        const auto length = static_cast<uint32_t> (size);
        const uint8_t lengthBytes[4] { static_cast<uint8_t> (length), static_cast<uint8_t> (length >> 8),
                                       static_cast<uint8_t> (length >> 16), static_cast<uint8_t> (length >> 24) };
        block.append (lengthBytes, 4);
        block.append (data, size);
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }
    else
    {
        processor.setStateInformation (data, static_cast<int> (size));
    }

    check (processor.bandLayout.count >= 1 && processor.bandLayout.count <= korvalin::maxBands);

    for (auto* parameter : processor.getParameters())
        check (std::isfinite (parameter->getValue()));

    check (processor.getChannelMap().count >= 0 && processor.getChannelMap().count <= korvalin::maxChannels);
    check (processor.getPalette().count >= 0 && processor.getPalette().count <= korvalin::maxBands);

    // Whatever was accepted must save and load again.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    check (saved.getSize() > 9 && std::memcmp (saved.getData(), "VC2!", 4) == 0);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;

    const auto mode = data[0] % 5;
    ++data;
    --size;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));

    switch (mode)
    {
        case 0:
        case 1:
            loadState (data, size, mode == 1);
            break;

        case 2:
        {
            const auto config = korvalin::parseBandConfig (text);
            check (config.count >= 1 && config.count <= korvalin::maxBands);

            for (const auto& band : config.bands)
                check (band.name[15] == 0);

            (void) korvalin::bandConfigToString (config);
            break;
        }

        case 3:
        {
            // Everything the parser yields is within its limits, so its text form reads back identically.
            const auto map = korvalin::parseChannelMap (text);
            check (map.count >= 0 && map.count <= korvalin::maxChannels);

            for (const auto band : map.band)
                check (band >= -1 && band < korvalin::maxBands);

            check (sameBytes (korvalin::parseChannelMap (korvalin::channelMapToString (map)), map));
            break;
        }

        default:
        {
            const auto palette = korvalin::parsePalette (text);
            check (palette.count >= 0 && palette.count <= korvalin::maxBands);

            for (const auto colour : palette.rgb)
                check (colour <= 0xffffffu);

            check (sameBytes (korvalin::parsePalette (korvalin::paletteToString (palette)), palette));
            break;
        }
    }

    return 0;
}
