#pragma once

#include "AnsweringNameServer.h"
#include "FakeHueBridge.h"

#include <atomic>

namespace korvalin::test
{

/** A bridge saved under a host name whose name server stops answering just as the light stream looks the
    name up for itself: the start request finds the bridge and is answered; once the bridge has taken the
    start, the next lookup of the name, the stream's own, gets no answer until answerAgain(). Every other
    lookup is answered, so only the stream's own lookup is left waiting: the stop request's, and that of a
    start request which the bus's watchdog sends once the stream has gone 3 s without a session (a busy
    machine may let that come before the test closes). Only the first start after construction or after
    stallAfterTheNextStart() stalls a lookup. Runs only inside the test's network namespace, whose name
    server it is. */
class StalledStreamLookup
{
public:
    explicit StalledStreamLookup (FakeHueBridge& bridge);
    ~StalledStreamLookup();

    /** False when the name server could not listen (not inside the test's namespace). */
    bool isListening() const noexcept { return nameServer.isListening(); }

    /** Writes the user's bridge file with the bridge under its host name. */
    bool writeBridgeFile() const { return bridge.writeBridgeFile (host); }

    /** Waits up to timeoutMs until a query of the stream's lookup has gone unanswered since the stalling start. */
    bool waitForTheStalledLookup (int timeoutMs) const;

    /** Lets the name server answer again, for the requests that follow. */
    void answerAgain() noexcept { nameServer.answerEveryLookup(); }

    /** Makes the bridge's next start stall the lookup that follows it, as the first start does. */
    void stallAfterTheNextStart() noexcept { armed = true; }

    static constexpr const char* host = AnsweringNameServer::knownHost;

private:
    FakeHueBridge& bridge;
    AnsweringNameServer nameServer { host, { 127, 0, 0, 1 } };
    std::atomic<int> unansweredAtStart { 0 };
    std::atomic<bool> armed { true };
};

} // namespace korvalin::test
