#pragma once

#include "platform/net/BodyBytes.h"
#include "platform/net/ChunkedBody.h"
#include "platform/net/ReplyHead.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

/** A reply's body, decoded as its head frames it while its bytes arrive, and held until the reader takes it. */
class ReplyBody
{
public:
    ReplyBody() = default;
    explicit ReplyBody (const ReplyHead& head);

    /** One step of decoding: takes what it can of the bytes received into the decoded body. The bytes
        already taken by the reader are dropped first. */
    BodyProgress decode (std::string& received);

    /** Ends a body that lasts until the server closes, once it has; false for a body the close cut short. */
    bool finishAtPeerClose() noexcept;

    bool isFinished() const noexcept { return finished; }

    /** How many decoded bytes the reader has not taken yet. */
    size_t readyCount() const noexcept { return ready.size() - readyOffset; }

    /** Copies up to maxBytes of the decoded bytes not taken yet; returns how many it copied. */
    size_t takeReady (void* destination, size_t maxBytes) noexcept;

private:
    BodyFraming framing = BodyFraming::untilClose;
    uint64_t remaining = 0;   // of a body with a length
    ChunkedBody chunks;
    bool finished = false;
    std::vector<uint8_t> ready;
    size_t readyOffset = 0;
};

} // namespace korvalin
