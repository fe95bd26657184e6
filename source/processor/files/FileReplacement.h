#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Writes the text's UTF-8 bytes, without a byte-order mark and unchanged, to a new hidden temporary file
    beside the target (named by newReplacementTemporaryName), then moves it over the target. True only when
    every byte reached the disk and the move succeeded; on failure the target stays as it was and the
    temporary file is removed. */
bool replaceFileWithText (const juce::File& target, const juce::String& text);

} // namespace korvalin
