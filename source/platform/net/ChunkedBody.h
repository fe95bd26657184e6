#pragma once

#include "platform/net/BodyBytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

/** Decodes a body in the chunked transfer coding, step by step as its bytes arrive: each chunk's size line
    (hexadecimal, at most 15 digits, extensions after ';' ignored), its data and its CR LF, then after the
    chunk of size 0 the trailer lines up to the empty one, which are read and dropped. */
class ChunkedBody
{
public:
    /** A size or trailer line longer than this, without its CR LF yet, breaks the body. */
    static constexpr size_t maxLineBytes = 1024;

    /** Takes what it can of the bytes received (one line, or a chunk's data as far as it is there) and
        appends the data to body. */
    BodyProgress decode (std::string& received, std::vector<uint8_t>& body);

    /** True once the empty line after the trailers has been read. */
    bool isFinished() const noexcept { return finished; }

private:
    enum class State { sizeLine, data, dataEnd, trailers };

    BodyProgress readSizeLine (std::string& received);
    BodyProgress readTrailerLine (std::string& received);
    BodyProgress readDataEnd (std::string& received);

    State state = State::sizeLine;
    uint64_t remaining = 0;
    bool finished = false;
};

} // namespace korvalin
