/*
 * Pairs a name server that never answers with a scripted HTTP server, so that a check hangs at the
 * stall picked in the constructor. getBaseUrl() decides which of the two a check meets first. Call
 * start(), then beginCheck() before each check: it stores the running counters that isStalled()
 * compares against, so earlier checks don't count.
 */
#include "StalledUpdateService.h"

namespace korvalin::test
{

namespace
{
    // A valid reply, long enough to take minutes at the body's pace.
    std::string slowReply()
    {
        // At 15 bytes every 100 ms, the 20,000 characters of notes alone take 1,334 pieces, about
        // 133 seconds.
        const auto body = R"({"version":"0.2.0","url":"https://dl.test/slow","notes":")" + std::string (20000, 'n') + "\"}";
        return ScriptedHttpServer::makeResponse (200, body);
    }
}

const char* nameOf (UpdateStall stall)
{
    switch (stall)
    {
        case UpdateStall::nameLookup: return "NameLookup";
        case UpdateStall::replyHead:  return "ReplyHead";
        case UpdateStall::replyBody:  return "ReplyBody";
    }

    return "?";
}

std::ostream& operator<< (std::ostream& out, UpdateStall stall) { return out << nameOf (stall); }

StalledUpdateService::StalledUpdateService (UpdateStall stallToHold)
    : stall (stallToHold),
      server ([stallToHold] (const HttpExchange&) -> std::optional<std::string>
      {
          if (stallToHold == UpdateStall::replyBody)
              return slowReply();

          return std::nullopt;
      })
{
    server.setReplyPacing (bodyPieceBytes, bodyPieceIntervalMs);
}

bool StalledUpdateService::start()
{
    return nameServer.isListening() && server.start();
}

juce::String StalledUpdateService::getBaseUrl() const
{
    // The unknown host forces a lookup; the port is whatever follows the last colon of the
    // server's own address.
    if (stall == UpdateStall::nameLookup)
        return "http://" + juce::String (SilentNameServer::unknownHost) + ":" + server.getBaseUrl().fromLastOccurrenceOf (":", false, false);

    return server.getBaseUrl();
}

void StalledUpdateService::beginCheck()
{
    queriesBefore = nameServer.getQueryCount();
    requestsBefore = server.getRequestCount();
    bytesBefore = server.getReplyBytesWritten();
}

bool StalledUpdateService::isStalled() const
{
    switch (stall)
    {
        case UpdateStall::nameLookup:
            return nameServer.getQueryCount() > queriesBefore;

        case UpdateStall::replyHead:
            // The open connection matters too: a check that has already given up is no longer
            // waiting.
            return server.getRequestCount() > requestsBefore && server.getOpenConnectionCount() > 0;

        case UpdateStall::replyBody:
        {
            // The head and two pieces of the body have gone out.
            static const auto headBytes = slowReply().find ("\r\n\r\n") + 4;
            return server.getReplyBytesWritten() >= bytesBefore + headBytes + 2 * bodyPieceBytes;
        }
    }

    return false;
}

} // namespace korvalin::test
