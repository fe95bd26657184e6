#include "engine/bridge/BridgeRequests.h"

#include "engine/bridge/HttpsClient.h"

#include <cstddef>
#include <cstdint>

// Any area-list reply: no crash, and every configuration kept has an id.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The text as the HTTPS client hands it over: cut at a zero byte, invalid UTF-8 replaced.
    const auto text = korvalin::decodeResponseBody (juce::MemoryBlock (data, size));
    for (const auto& area : korvalin::parseEntertainmentAreas (text))
        if (area.id.isEmpty())
            __builtin_trap();

    return 0;
}
