#pragma once

#include "platform/net/DnsMessage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvalin
{

/** The bytes of a standard query holding the given questions, or nothing when a question's
    name is not a valid name.
*/
std::optional<std::vector<uint8_t>> makeDnsQuery (uint16_t id, const std::vector<DnsQuestion>& questions);

} // namespace korvalin
