#include "engine/bridge/DtlsStreamer.h"

#include "engine/bridge/HttpsClient.h"

#include <cstddef>
#include <cstdint>

// Any key text: no crash; a non-empty result is exactly half as long as the trimmed text, and
// encoding it again gives that text back (letter case aside).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The text as the HTTPS client hands it over: cut at a zero byte, invalid UTF-8 replaced.
    const auto text = korvalin::decodeResponseBody (juce::MemoryBlock (data, size));
    const auto bytes = korvalin::hexToBytes (text);

    if (bytes.isEmpty())
        return 0;

    const auto trimmed = text.trim();

    if (static_cast<int> (bytes.getSize()) * 2 != trimmed.length()
        || juce::String::toHexString (bytes.getData(), static_cast<int> (bytes.getSize()), 0) != trimmed.toLowerCase())
        __builtin_trap();

    return 0;
}
