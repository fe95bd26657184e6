#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvalin
{

/** How the end of a reply's body is known. */
enum class BodyFraming
{
    none,         // the status allows no body
    length,       // Content-Length bytes
    chunked,      // the chunked transfer coding
    untilClose    // everything until the server closes
};

/** What a reply's head says: its status, when the status line can be read, and how its body ends. */
struct ReplyHead
{
    bool statusValid = false;
    int status = 0;
    BodyFraming framing = BodyFraming::untilClose;
    uint64_t contentLength = 0;
};

/** A head longer than this, without its blank line yet, is no reply. */
constexpr size_t maxReplyHeadBytes = 64 * 1024;

/** Reads a reply's head: its text up to the blank line, without it. Any text gives an answer: a status line
    other than "HTTP/x.y NNN" with an optional reason leaves the status unknown, and a header line that
    cannot be read is passed over. */
ReplyHead parseReplyHead (const std::string& head);

} // namespace korvalin
