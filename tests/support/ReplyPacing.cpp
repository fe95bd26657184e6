/*
 * Sends a reply through the caller's write function, whole or as a head followed by timed pieces,
 * and gives up when a write fails or running turns false. A result smaller than the reply's size
 * tells the caller that it was cut off.
 */
#include "ReplyPacing.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace korvalin::test
{

size_t writePacedReply (const std::string& reply, const ReplyPacing& pacing, const std::atomic<bool>& running,
                        const std::function<int (const char*, size_t)>& write)
{
    // The blank line belongs to the head, hence the 4 added; a reply without one counts as all
    // head.
    const auto headEnd = reply.find ("\r\n\r\n");
    const auto headSize = headEnd == std::string::npos ? reply.size() : headEnd + 4;
    size_t offset = 0;

    while (offset < reply.size() && running)
    {
        // A 100-byte head and a 250-byte body with pieceBytes 100 go out as 100, 100, 100 and 50.
        const auto count = pacing.pieceBytes == 0 ? reply.size() - offset
                         : offset == 0            ? headSize
                                                  : std::min (pacing.pieceBytes, reply.size() - offset);
        // write may take fewer bytes than offered, so offset moves by what it took.
        const int written = write (reply.data() + offset, count);

        if (written <= 0)
            break;

        offset += static_cast<size_t> (written);

        // No wait follows the last piece. Waits are whole slices of 10 ms, so an interval of 25
        // lasts 30.
        for (int waited = 0; pacing.pieceBytes > 0 && offset < reply.size() && waited < pacing.intervalMs && running; waited += 10)
            juce::Thread::sleep (10);
    }

    return offset;
}

} // namespace korvalin::test
