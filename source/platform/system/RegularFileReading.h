#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace korvalin
{

/** True when the path names a regular file, through any links: not a folder, pipe, socket or device. */
bool isRegularFile (const juce::File& file);

/** The whole content of a regular file of at most maxBytes bytes. The file is opened without waiting (a pipe
    without a writer, or a device, never holds the caller) and judged on the open descriptor, so whatever takes
    its place after a check is judged too. False, with no bytes, when it cannot be opened or read, is not a
    regular file or holds more than maxBytes bytes (no more than one byte beyond are ever read). */
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

} // namespace korvalin
