#pragma once

#include "records/Palette.h"

#include <juce_core/juce_core.h>

namespace korvalin
{

/** "count:rrggbb,rrggbb,..." with six lowercase hexadecimal digits per entry; a count of 0 gives "0:". */
juce::String paletteToString (const Palette& palette);

/** Never fails: text without a colon is the empty palette, the count is limited to 0..12 and each entry
    keeps the low 24 bits of its hexadecimal digits. */
Palette parsePalette (const juce::String& text);

} // namespace korvalin
