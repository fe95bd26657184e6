#pragma once

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

namespace korvalin::test
{

/** A null sink of the private sound server: it plays into nothing, and its monitor records what it plays. */
struct NullSink
{
    juce::String name;
    juce::String format = "s16le";
    int rate = 48000;
    int channels = 2;
};

/** Shows a sink in test names and failure messages: its name, format, rate and channel count. */
inline void PrintTo (const NullSink& sink, std::ostream* out)
{
    *out << sink.name << " (" << sink.format << ", " << sink.rate << " Hz, " << sink.channels << " channels)";
}

/** A private PulseAudio daemon for one test, reachable only through its socket in a private 0700 folder.

    While it exists, this process's sound-server clients (and every child started from here) talk to
    it and to nothing else. The daemon is stopped by its own pid; no other sound server is touched.
*/
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();

    /** Whether the daemon and the tools that drive it are installed, naming the package to install if not. */
    static ::testing::AssertionResult isInstalled();

    /** Starts the daemon with the given null sinks; the first becomes the default output device. */
    bool start (std::initializer_list<NullSink> sinks);

    /** Stops the daemon that start() launched, by its pid, and waits until it has gone. */
    void stop();

    bool isUp() const;

    /** Runs pactl against this server; true when it succeeded. */
    bool pactl (const juce::StringArray& arguments, juce::String* output = nullptr) const;

    bool setDefaultSink (const juce::String& sinkName) const;

    /** Plays a sine tone of `seconds`, as a file at `rate`, into a sink until the returned player is
        destroyed. Like any stream, it moves along when the default output device changes. */
    class TonePlayer
    {
    public:
        ~TonePlayer();
        bool isPlaying() const;

    private:
        friend class PulseServer;
        juce::ChildProcess process;
    };

    std::unique_ptr<TonePlayer> playTone (const juce::String& sinkName, double frequencyHz, float amplitude,
                                          int rate = 48000, double seconds = 30.0) const;

    juce::File getFolder() const { return folder; }

private:
    juce::String serverAddress() const;
    int readDaemonPid() const;

    juce::File folder;
    std::unique_ptr<juce::ChildProcess> daemon;
    int daemonPid = 0;
    // The client variables start() sets, given back when the server object ends.
    ScopedEnvironmentVariable savedServer { "PULSE_SERVER" }, savedCookie { "PULSE_COOKIE" },
                              savedClientConfig { "PULSE_CLIENTCONFIG" };

    JUCE_DECLARE_NON_COPYABLE (PulseServer)
};

/** While it exists, this process's sound-server clients find no server (their address names a socket
    where nothing listens), whatever the machine runs. */
class ScopedNoSoundServer
{
public:
    ScopedNoSoundServer();

private:
    ScopedEnvironmentVariable server;

    JUCE_DECLARE_NON_COPYABLE (ScopedNoSoundServer)
};

/** Test fixture owning one PulseServer; fails the test at once when PulseAudio is not installed. */
class PulseServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (PulseServer::isInstalled());
    }

    PulseServer server;
};

} // namespace korvalin::test
