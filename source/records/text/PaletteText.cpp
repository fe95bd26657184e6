/*
 * Writes a palette as a count and hexadecimal colours, and reads it back from the same form.
 */
#include "records/text/PaletteText.h"
#include "records/text/TextReading.h"
#include "records/text/Utf8Text.h"

namespace korvalin
{

juce::String paletteToString (const Palette& palette)
{
    const int count = juce::jlimit (0, maxBands, static_cast<int> (palette.count));
    juce::String text;
    text << static_cast<int> (palette.count) << ':';

    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text << ',';

        // The mask drops the top byte, so six digits are enough; padding turns ff into 0000ff.
        text << juce::String::toHexString (static_cast<int> (palette.rgb[i] & 0xffffffu)).paddedLeft ('0', 6);
    }

    return text;
}

Palette parsePalette (const juce::String& input)
{
    const auto text = makeWellFormed (input);
    Palette palette;
    const int colon = text.indexOfChar (':');

    if (colon < 0)
        return palette;

    palette.count = juce::jlimit (0, maxBands, readLeadingInteger (text.substring (0, colon)));
    const auto pieces = splitAtEvery (text.substring (colon + 1), ',');

    // An entry of 80ff8800 keeps ff8800. Entries below the count that have no piece stay 0, which
    // is black and not the default colour.
    for (int i = 0; i < palette.count && i < pieces.size(); ++i)
        palette.rgb[i] = readHexDigits (pieces[i]) & 0xffffffu;

    return palette;
}

} // namespace korvalin
