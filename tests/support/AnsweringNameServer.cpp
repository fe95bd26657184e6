/*
 * Builds the reply to each DNS query that the local server passes in. A query is parsed, checked
 * against a possible stall, and then answered from the one known host. An empty byte vector stands
 * for no reply, both for unusable messages and for a stalled lookup. The stall state and the
 * counter are atomics, because the test changes or reads them while the server's thread answers.
 */
#include "AnsweringNameServer.h"

#include "DnsResponseWriter.h"
#include "platform/net/DnsMessageParser.h"

#include <cctype>

namespace korvalin::test
{

namespace
{
    // A response to a recursive query: the asker's id and recursion flag, recursion available.
    constexpr uint16_t responseFlags = 0x8080;
    constexpr uint16_t recursionDesired = 0x0100;
    constexpr uint16_t nameDoesNotExist = 3;

    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF.
    std::string lowerCase (std::string text)
    {
        for (auto& c : text)
            c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));

        return text;
    }
} // namespace

AnsweringNameServer::AnsweringNameServer (std::string hostToAnswer, std::array<uint8_t, 4> hostAddress)
    : host (lowerCase (std::move (hostToAnswer))),
      address (hostAddress),
      server ([this] (const uint8_t* query, size_t size, int askerPort) { return answer (query, size, askerPort); })
{
}

std::vector<uint8_t> AnsweringNameServer::answer (const uint8_t* query, size_t size, int askerPort) const
{
    const auto message = parseDnsMessage (query, size);

    if (! message || message->isResponse() || message->questions.size() != 1)
        return {};

    const auto& question = message->questions.front();
    const bool known = lowerCase (question.name) == host;
    // A copy, because a failed exchange overwrites it with the port found.
    auto expected = nextAsker;

    // The first query for the host after stallTheNextLookup() swaps its own port in for nextAsker.
    // With port 40000 stored, later queries from 40000 match the second test and stay unanswered
    // too, while port 40001 gets its reply.
    if ((known && stalledPort.compare_exchange_strong (expected, askerPort)) || stalledPort.load() == askerPort)
    {
        ++unanswered;
        return {};
    }

    // A query with flags 0x0100 gets 0x8180 for the known host and 0x8183 for another name.
    DnsResponseWriter reply (message->id, static_cast<uint16_t> (responseFlags | (message->flags & recursionDesired)
                                                                 | (known ? 0 : nameDoesNotExist)));
    reply.addQuestion (question.name, question.type);

    // Other types for the known host get a reply without an address but with code 0, so the name
    // still counts as existing.
    if (known && question.type == DnsType::a)
        reply.addA (DnsResponseWriter::Section::answer, question.name, address);

    return reply.bytes();
}

} // namespace korvalin::test
