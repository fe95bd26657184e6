#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvalin
{

/** The longest name on the wire, length bytes and final zero included. */
constexpr size_t maxDnsNameWireLength = 255;

/** The longest label. */
constexpr size_t maxDnsLabelLength = 63;

/** Appends one label to a name's text form, escaping dots, backslashes and control bytes. */
void appendEscapedDnsLabel (std::string& text, const uint8_t* label, size_t length);

/** The wire form of a name's text form (labels, then a zero), or nothing when the text is not a
    valid name: an empty label, a label over 63 bytes, a name over 255 bytes or a broken escape.
    An empty text or "." is the root; one trailing dot is allowed.
*/
std::optional<std::vector<uint8_t>> encodeDnsName (const std::string& text);

/** DNS names compare ignoring ASCII case; two texts that are not valid names are never equal. */
bool dnsNamesEqual (const std::string& a, const std::string& b);

} // namespace korvalin
