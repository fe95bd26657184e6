#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace korvalin::test
{

/** How a test server writes its replies: all at once (pieceBytes 0), or the head at once and the body in
    pieces of pieceBytes, one every intervalMs, as a slow peer would. */
struct ReplyPacing
{
    size_t pieceBytes = 0;
    int intervalMs = 0;
};

/** Writes reply through write, which takes up to the given number of bytes and returns how many it took
    (0 or less when the connection failed), paced as given, for as long as running holds. Waits in short
    slices, so that stopping a server is not held up by a slow reply. Returns the bytes written. */
size_t writePacedReply (const std::string& reply, const ReplyPacing& pacing, const std::atomic<bool>& running,
                        const std::function<int (const char* bytes, size_t count)>& write);

} // namespace korvalin::test
