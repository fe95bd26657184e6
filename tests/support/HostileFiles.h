#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvalin::test
{

/** A file's whole content, named for the fault it once caused. */
struct HostileFile
{
    const char* fault;
    juce::MemoryBlock bytes;

    juce::String text() const { return bytes.toString(); }
};

/** Saved trees (a preset file, the XML text of a state) that once hung, overran or crashed the reader.
    Every one of them must be refused as a whole. */
std::vector<HostileFile> hostileSavedTrees();

/** Bridge files that once crashed the program, overflowed an integer or took the editor's time; each must
    read as damaged. */
std::vector<HostileFile> hostileBridgeFiles();

/** The text wrapped as the binary state a host stores: "VC2!", the length, the text and a zero byte. */
juce::MemoryBlock asBinaryState (const juce::MemoryBlock& xmlText);

} // namespace korvalin::test
