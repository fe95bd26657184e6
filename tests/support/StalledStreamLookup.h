#pragma once

#include "AnsweringNameServer.h"
#include "FakeHueBridge.h"

#include <atomic>

namespace korvalin::test
{

/** A bridge saved under a host name whose name server stops answering just as the light stream looks the
    name up for itself: the start request finds the bridge and is answered, then, from the moment the
    bridge takes the start, the name server takes every query and answers none, until answerAgain(). The
    stop request that follows then finds the bridge at once, so only the stream's own lookup is left
    waiting. Runs only inside the test's network namespace, whose name server it is. */
class StalledStreamLookup
{
public:
    explicit StalledStreamLookup (FakeHueBridge& bridge);
    ~StalledStreamLookup();

    /** False when the name server could not listen (not inside the test's namespace). */
    bool isListening() const noexcept { return nameServer.isListening(); }

    /** Writes the user's bridge file with the bridge under its host name. */
    bool writeBridgeFile() const { return bridge.writeBridgeFile (host); }

    /** Waits up to timeoutMs until a query of the stream's lookup has gone unanswered since the last start. */
    bool waitForTheStalledLookup (int timeoutMs) const;

    /** Lets the name server answer again, for the requests that follow. */
    void answerAgain() noexcept { nameServer.setSilent (false); }

    static constexpr const char* host = AnsweringNameServer::knownHost;

private:
    FakeHueBridge& bridge;
    AnsweringNameServer nameServer { host, { 127, 0, 0, 1 } };
    std::atomic<int> unansweredAtStart { 0 };
};

} // namespace korvalin::test
