#pragma once

#include "records/LightFrame.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvalin::test
{

/** A HueStream version 2 packet taken apart, as a bridge would read it. */
struct DecodedHueStream
{
    bool valid = false;
    juce::String error;                        // why the packet was refused; empty when valid

    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    uint8_t sequence = 0;
    uint8_t colourSpace = 0;                   // 0x00 RGB, 0x01 xy and brightness
    std::array<uint8_t, 36> configIdBytes {};  // the field as sent, fill included
    juce::String entertainmentConfigId;        // the bytes before the first zero, as UTF-8
    std::vector<LightRecord> lights;           // channel id and the three 16-bit values of each entry
};

/** Parses one packet. Refuses (valid false, with a reason) anything shorter than the header, a body that
    is not whole 7-byte entries, another protocol name or major version, an unknown colour space, non-zero
    reserved bytes, and a configuration id whose fill after the first zero byte is not all zeros.
*/
DecodedHueStream decodeHueStream (const void* data, size_t size);
DecodedHueStream decodeHueStream (const juce::MemoryBlock& packet);

} // namespace korvalin::test
