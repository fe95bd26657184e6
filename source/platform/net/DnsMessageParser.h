#pragma once

#include "platform/net/DnsMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvalin
{

/** Reads a DNS message from the bytes of one datagram.

    Any byte sequence is safe to pass: every read is bounds-checked, a compression pointer must
    point to an earlier place than the name part it continues (so pointers can neither loop nor
    leave the message), names are limited to 255 bytes and the section counts are only trusted as
    far as the bytes go. A message that breaks any of these rules, or whose A, PTR, SRV or TXT data
    does not fill its record exactly, gives nothing. Records of other types are skipped.
*/
std::optional<DnsMessage> parseDnsMessage (const uint8_t* data, size_t size);

} // namespace korvalin
