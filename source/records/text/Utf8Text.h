#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace korvalin
{

/** Text from bytes that claim to be UTF-8: the text ends at the first zero byte and every malformed
    sequence becomes U+FFFD. Outside data (saved states, preset and bridge files) passes through this
    before the framework walks it, since the framework's text routines assume well-formed UTF-8. */
juce::String textFromUtf8Bytes (const void* data, size_t size);

/** The same repair for a text that may already hold malformed bytes. */
juce::String makeWellFormed (const juce::String& text);

/** A file's bytes as its readers take them: empty beyond maxBytes, else a leading byte-order mark skipped and
    the rest repaired as textFromUtf8Bytes repairs it. A writer checks its own bytes through this too. */
juce::String textFromFileBytes (const void* data, size_t size, size_t maxBytes);

/** A whole file read as UTF-8 text (a leading byte-order mark skipped) with the same repair; empty when
    the file is not a regular file, cannot be read or holds more than maxBytes bytes (no more are ever read).
    Nothing in the file's place (a pipe, a device) makes the caller wait. */
juce::String loadFileAsWellFormedText (const juce::File& file, size_t maxBytes);

} // namespace korvalin
