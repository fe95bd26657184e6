/*
 * Lays out a DNS query message in network byte order: a twelve-byte header, then the questions one
 * after another.
 */
#include "platform/net/DnsQueryBuilder.h"

#include "platform/net/DnsName.h"

namespace korvalin
{

namespace
{
// High byte first, so 0x0102 is appended as 01 02.
void appendU16 (std::vector<uint8_t>& bytes, unsigned int value)
{
    bytes.push_back (static_cast<uint8_t> ((value >> 8) & 0xffu));
    bytes.push_back (static_cast<uint8_t> (value & 0xffu));
}
} // namespace

std::optional<std::vector<uint8_t>> makeDnsQuery (uint16_t id, const std::vector<DnsQuestion>& questions)
{
    // The header's question count is a 16-bit field: 65536 questions would be written as 0.
    if (questions.size() > 0xffffu)
        return std::nullopt;

    std::vector<uint8_t> bytes;
    appendU16 (bytes, id);
    appendU16 (bytes, 0);   // a standard query; recursion is meaningless on the local link
    appendU16 (bytes, static_cast<unsigned int> (questions.size()));
    // The answer, authority and additional counts: a query made here carries questions alone.
    appendU16 (bytes, 0);
    appendU16 (bytes, 0);
    appendU16 (bytes, 0);

    for (const auto& question : questions)
    {
        const auto name = encodeDnsName (question.name);

        if (! name)
            return std::nullopt;

        bytes.insert (bytes.end(), name->begin(), name->end());
        appendU16 (bytes, question.type);
        appendU16 (bytes, question.questionClass);
    }

    return bytes;
}

} // namespace korvalin
