#include "engine/bridge/BridgeRequests.h"

#include "engine/bridge/HttpsClient.h"

#include <cstddef>
#include <cstdint>

// Any reply text: no crash, and a refusal always carries a reason while a grant never does.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The text as the HTTPS client hands it over: cut at a zero byte, invalid UTF-8 replaced.
    const auto text = korvalin::decodeResponseBody (juce::MemoryBlock (data, size));
    korvalin::PairResult result;
    const bool recognised = korvalin::parsePairReply (text, result);

    if (! recognised && (result.ok || result.error.isNotEmpty() || result.username.isNotEmpty()))
        __builtin_trap();

    if (recognised && result.ok && result.error.isNotEmpty())
        __builtin_trap();

    return 0;
}
