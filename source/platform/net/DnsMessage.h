#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

/** The DNS record types that service discovery reads. */
namespace DnsType
{
    constexpr uint16_t a   = 1;
    constexpr uint16_t ptr = 12;
    constexpr uint16_t txt = 16;
    constexpr uint16_t srv = 33;
}

/** Names are held in their text form: labels joined by dots, with a dot or backslash inside a
    label written as "\." or "\\" and control bytes as "\DDD", so that any label survives the
    round trip (service instance names often hold blanks and may hold dots).
*/
struct DnsQuestion
{
    std::string name;
    uint16_t type = 0;
    uint16_t questionClass = 1;   // the top bit asks for a unicast reply in multicast DNS
};

/** One resource record; only the fields of its type are filled. */
struct DnsRecord
{
    std::string name;
    uint16_t type = 0;
    uint16_t recordClass = 0;     // the top bit is multicast DNS's cache-flush flag
    uint32_t ttl = 0;

    std::string target;           // PTR: the name pointed to; SRV: the host
    uint16_t priority = 0;        // SRV
    uint16_t weight = 0;          // SRV
    uint16_t port = 0;            // SRV
    std::array<uint8_t, 4> ipv4 {}; // A: the address, octets in network order
    std::vector<std::string> texts; // TXT: the character strings, raw bytes
};

/** A whole DNS message; the records of the answer, authority and additional sections are kept
    in that order in one list, since discovery uses them alike.
*/
struct DnsMessage
{
    uint16_t id = 0;
    uint16_t flags = 0;
    std::vector<DnsQuestion> questions;
    std::vector<DnsRecord> records;

    bool isResponse() const noexcept          { return (flags & 0x8000u) != 0; }
    unsigned int opcode() const noexcept      { return (flags >> 11) & 0xfu; }
    unsigned int responseCode() const noexcept { return flags & 0xfu; }
};

} // namespace korvalin
