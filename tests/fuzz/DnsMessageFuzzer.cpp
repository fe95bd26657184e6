#include "platform/net/DnsMessageParser.h"
#include "platform/net/DnsName.h"

#include <cstddef>
#include <cstdint>

// Any datagram from the network: the parser must neither crash nor read outside it, and every
// name it gives back must be a name again.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto message = korvalin::parseDnsMessage (data, size);

    if (message)
    {
        for (const auto& question : message->questions)
            if (! korvalin::encodeDnsName (question.name))
                __builtin_trap();

        for (const auto& record : message->records)
            if (! korvalin::encodeDnsName (record.name) || ! korvalin::encodeDnsName (record.target))
                __builtin_trap();
    }

    return 0;
}
