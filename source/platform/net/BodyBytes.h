#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

/** What one step of body decoding did with the bytes received so far. */
enum class BodyProgress
{
    made,       // it took bytes or moved to its next state: step again
    needMore,   // it can do nothing until more bytes arrive
    broken      // the bytes break the framing: the reply is invalid
};

/** Moves the first count bytes received to the end of the decoded body. */
void moveBodyBytes (std::string& received, size_t count, std::vector<uint8_t>& body);

/** Moves as many bytes received as are there, up to remaining, to the end of the decoded body and takes
    their number off remaining; needMore when none are there. */
BodyProgress moveCountedBodyBytes (std::string& received, uint64_t& remaining, std::vector<uint8_t>& body);

} // namespace korvalin
