#pragma once

#include "platform/net/DnsMessage.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvalin::test
{

/** Builds DNS responses as a multicast DNS responder sends them, names compressed by default. */
class DnsResponseWriter
{
public:
    enum class Section { answer, additional };

    explicit DnsResponseWriter (uint16_t id = 0, uint16_t flags = 0x8400);

    void addQuestion (const std::string& name, uint16_t type);
    void addPtr (Section, const std::string& owner, const std::string& target);
    void addSrv (Section, const std::string& owner, uint16_t port, const std::string& host);
    void addTxt (Section, const std::string& owner, const std::vector<std::string>& texts);
    void addA (Section, const std::string& owner, std::array<uint8_t, 4> address);

    /** Writes names whole instead of pointing back to earlier copies of their endings. */
    void setCompression (bool shouldCompress) { compress = shouldCompress; }

    std::vector<uint8_t> bytes() const;

private:
    struct Item
    {
        Section section;
        DnsRecord record;
    };

    void writeName (std::vector<uint8_t>& out, std::map<std::string, size_t>& known, const std::string& name) const;

    uint16_t id;
    uint16_t flags;
    bool compress = true;
    std::vector<DnsQuestion> questions;
    std::vector<Item> items;
};

} // namespace korvalin::test
