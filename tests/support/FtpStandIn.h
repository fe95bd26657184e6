#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace korvalin::test
{

/** An FTP service on loopback that greets every client, asks for a password after USER and refuses every
    login: enough to tell whether a client followed an address to it and tried to log in. */
class FtpStandIn
{
public:
    /** Listens on 127.0.0.1 at port (0 for any free port). */
    explicit FtpStandIn (int port = 0);
    ~FtpStandIn();

    /** False when no port could be bound. */
    bool isListening() const noexcept { return boundPort > 0; }

    /** "ftp://127.0.0.1:<port>" followed by path. */
    std::string getAddress (const std::string& path) const;

    int getConnectionCount() const noexcept { return connections.load(); }

    /** Every command line received, one per line. */
    juce::String getCommands() const;

private:
    void run();
    void serve (juce::StreamingSocket& client);

    juce::StreamingSocket listener;
    int boundPort = 0;
    std::atomic<bool> running { true };
    std::atomic<int> connections { 0 };
    mutable std::mutex lock;
    juce::String commands;
    std::thread thread;
};

} // namespace korvalin::test
