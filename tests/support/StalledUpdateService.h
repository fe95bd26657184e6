#pragma once

#include "ScriptedHttpServer.h"
#include "SilentNameServer.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace korvalin::test
{

/** Where an update check stalls on a slow network. */
enum class UpdateStall
{
    nameLookup,   // the service's host name goes to a name server that never answers
    replyHead,    // the service takes the connection and never answers
    replyBody     // the service sends its head at once, then its body at 150 bytes a second
};

const char* nameOf (UpdateStall stall);
std::ostream& operator<< (std::ostream& out, UpdateStall stall);

/** An update service on loopback inside the test's network namespace that holds every check at one stall.
    Between checks, beginCheck() notes where the service stands, so that isStalled() tells when the next
    check has got as far as the stall. */
class StalledUpdateService
{
public:
    explicit StalledUpdateService (UpdateStall stall);

    /** False when the service or its name server could not start. */
    bool start();

    /** The base address a check of this service is given. */
    juce::String getBaseUrl() const;

    void beginCheck();

    /** True once the check begun last waits at the stall. */
    bool isStalled() const;

    /** True while no check holds a connection to the service. */
    bool isLetGo() const { return server.getOpenConnectionCount() == 0; }

    /** The body's pace: 15 bytes every 100 ms. */
    static constexpr size_t bodyPieceBytes = 15;
    static constexpr int bodyPieceIntervalMs = 100;

private:
    const UpdateStall stall;
    SilentNameServer nameServer;
    ScriptedHttpServer server;
    int queriesBefore = 0, requestsBefore = 0;
    size_t bytesBefore = 0;
};

} // namespace korvalin::test
