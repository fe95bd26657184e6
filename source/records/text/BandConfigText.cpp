/*
 * Writes a band layout as text and reads it back. The count comes first, then one piece per band,
 * split at semicolons and then at commas. Reading starts from the default layout and overwrites
 * only what the text supplies.
 */
#include "records/text/BandConfigText.h"
#include "records/text/TextReading.h"
#include "records/text/Utf8Text.h"

#include <cstring>
#include <locale>
#include <sstream>

namespace korvalin
{

namespace
{
    // The classic locale keeps the decimal point a point whatever locale the host process has set.
    std::string formatEdge (float hz)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        // Six significant digits turn 1234.567 into 1234.57.
        out.precision (6);
        out << static_cast<double> (hz);
        return out.str();
    }
}

juce::String bandConfigToString (const BandConfig& config)
{
    // The limit bounds the array access, while the text carries the count as stored.
    const int count = juce::jlimit (0, maxBands, static_cast<int> (config.count));
    std::string text = std::to_string (config.count);

    for (int i = 0; i < count; ++i)
    {
        const auto& band = config.bands[i];
        // The search stops after 16 bytes, even when the name has no terminating zero.
        const auto nameLength = strnlen (band.name, sizeof (band.name));

        text += ';';
        text += formatEdge (band.loHz);
        text += ',';
        text += formatEdge (band.hiHz);
        text += ',';
        text.append (band.name, nameLength);
    }

    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

BandConfig parseBandConfig (const juce::String& input)
{
    const auto pieces = splitAtEvery (makeWellFormed (input), ';');

    // Without this return, an empty text would read as count 0 and be raised to one band.
    if (pieces.isEmpty())
        return makeDefaultBandConfig();

    auto config = makeDefaultBandConfig();
    config.count = juce::jlimit (1, maxBands, readLeadingInteger (pieces[0]));

    // Piece 0 is the count, so band i comes from piece i + 1.
    for (int i = 0; i < config.count && i + 1 < pieces.size(); ++i)
    {
        const auto fields = splitAtEvery (pieces[i + 1], ',');
        auto& band = config.bands[i];

        if (fields.size() >= 2)
        {
            band.loHz = readLeadingFloat (fields[0]);
            band.hiHz = readLeadingFloat (fields[1]);
        }

        // A piece with no third field clears the default name; only a missing piece keeps it.
        setBandName (band, fields.size() >= 3 ? fields[2].toRawUTF8() : nullptr);
    }

    return config;
}

} // namespace korvalin
