/*
 * Serves a minimal FTP control session on loopback, one client at a time, on a background thread.
 * That thread accepts a client, greets it and then splits what it receives into lines, recording
 * each before replying. The command log is shared under the lock, and the connection count is
 * atomic. The destructor clears the running flag, which ends both the accept loop and a session in
 * progress.
 */
#include "FtpStandIn.h"

namespace korvalin::test
{

namespace
{
    // Sends one line with the CR LF that FTP expects. False means the write failed and the session
    // should end.
    bool say (juce::StreamingSocket& client, const juce::String& line)
    {
        const auto text = line + "\r\n";
        return client.write (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8())) > 0;
    }
}

FtpStandIn::FtpStandIn (int port)
{
    if (listener.createListener (port, "127.0.0.1"))
    {
        // Asks the listener for the port, because a requested port of 0 is replaced by one the
        // system picks. On failure the field stays 0, which isListening() reports as false.
        boundPort = listener.getBoundPort();
        thread = std::thread ([this] { run(); });
    }
}

FtpStandIn::~FtpStandIn()
{
    running = false;

    if (thread.joinable())
        thread.join();

    // Closed after the join, since the thread uses the listener until it ends.
    listener.close();
}

std::string FtpStandIn::getAddress (const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string (boundPort) + path;
}

juce::String FtpStandIn::getCommands() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return commands;
}

void FtpStandIn::run()
{
    while (running)
    {
        if (listener.waitUntilReady (true, 20) <= 0)
            continue;

        // The pointer owns the client, so the connection closes when serve() returns. Other
        // clients wait until then.
        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
        {
            ++connections;
            serve (*client);
        }
    }
}

void FtpStandIn::serve (juce::StreamingSocket& client)
{
    if (! say (client, "220 test service ready"))
        return;

    std::string received;

    // Two seconds of silence end a session: a client that went elsewhere does not hold the service.
    for (int idle = 0; running && idle < 100;)
    {
        const int ready = client.waitUntilReady (true, 20);

        if (ready < 0)
            return;

        if (ready == 0)
        {
            ++idle;
            continue;
        }

        char buffer[512];
        const int count = client.read (buffer, static_cast<int> (sizeof (buffer)), false);

        if (count <= 0)
            return;

        // Any received data restarts the silence count, even half a line.
        idle = 0;
        received.append (buffer, static_cast<size_t> (count));

        // TCP keeps no line boundaries, so one read may bring several lines or part of one. After
        // "USER a\r\nPA" the first line is handled and "PA" stays in the buffer for the next read.
        for (auto end = received.find ("\r\n"); end != std::string::npos; end = received.find ("\r\n"))
        {
            const juce::String line (received.substr (0, end));
            received.erase (0, end + 2);

            {
                const std::lock_guard<std::mutex> guard (lock);
                commands << line << "\n";
            }

            // A line without a space is taken whole, so "quit" becomes QUIT, and "user bob"
            // becomes USER.
            const auto verb = line.upToFirstOccurrenceOf (" ", false, false).toUpperCase();
            const bool stillTalking = verb == "USER" ? say (client, "331 password required")
                                    : verb == "PASS" ? say (client, "530 login refused")
                                                     : say (client, "502 not here");

            // QUIT is answered with 502 like other unknown commands before the session ends.
            if (! stillTalking || verb == "QUIT")
                return;
        }
    }
}

} // namespace korvalin::test
