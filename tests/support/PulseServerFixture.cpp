/*
 * Runs a PulseAudio daemon as a child process, with its socket, pid file, log and client settings
 * in a temporary folder, and points this process's environment at it. start() sets the variables
 * before it launches anything, because pactl and paplay inherit them and find the daemon that way,
 * then polls until the daemon answers. stop() ends the daemon but leaves the folder, which a later
 * start() uses again; the destructor deletes it. playTone writes a sine to a WAV file in that
 * folder and leaves the playing to a paplay child process.
 */
#include "PulseServerFixture.h"
#include "CommandRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <csignal>
#include <cstdlib>

namespace korvalin::test
{

namespace
{
// The output is stored once the command has finished, whether or not it succeeded; after a timeout
// the caller's string keeps its old value.
bool runProcess (const juce::StringArray& arguments, juce::String* output, int timeoutMs = 5000)
{
    const auto result = runCommandToEnd (arguments, timeoutMs, true);

    if (output != nullptr && result.finished)
        *output = result.output;

    return result.succeeded();
}

// An empty value removes the variable. The last argument of setenv makes it replace a value
// inherited from the desktop session, which would otherwise stay in force.
void setVariable (const char* name, const juce::String& value)
{
    if (value.isEmpty())
        unsetenv (name);
    else
        setenv (name, value.toRawUTF8(), 1);
}
} // namespace

//==================================================================================================
PulseServer::PulseServer() = default;

PulseServer::~PulseServer()
{
    // The daemon has its socket and pid file in the folder, so it has to end before the folder is
    // deleted.
    stop();

    if (folder.isDirectory())
        folder.deleteRecursively();
}

::testing::AssertionResult PulseServer::isInstalled()
{
    // Stops at the first program that is missing, so the message names one package at a time.
    for (const auto* program : { "pulseaudio", "pactl", "paplay" })
        if (auto installed = isProgramInstalled (program); ! installed)
            return installed;

    return ::testing::AssertionSuccess();
}

juce::String PulseServer::serverAddress() const
{
    // The daemon makes its socket at this place under XDG_RUNTIME_DIR, which start() sets to the
    // folder; the two have to agree.
    return "unix:" + folder.getChildFile ("pulse/native").getFullPathName();
}

bool PulseServer::start (std::initializer_list<NullSink> sinks)
{
    if (isUp())
        return false;

    // mkdtemp makes the folder private (0700) in one step.
    if (! folder.isDirectory())
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a string literal.
        char name[] = "/tmp/korvalin-pulse.XXXXXX";

        if (::mkdtemp (name) == nullptr)
            return false;

        folder = juce::File (name);
    }

    // With autospawn on, a client that finds no daemon would start one of its own.
    const auto clientConfig = folder.getChildFile ("client.conf");
    clientConfig.replaceWithText ("autospawn = no\n");

    // Should this process die without stopping it, the daemon still ends once it has had no client
    // for half a minute.
    juce::StringArray command { "env", "-u", "PULSE_SERVER", "-u", "PULSE_COOKIE", "-u", "PULSE_CLIENTCONFIG",
                                "XDG_RUNTIME_DIR=" + folder.getFullPathName(),
                                "HOME=" + folder.getFullPathName(),
                                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=30", "--use-pid-file=yes",
                                "--realtime=no", "--high-priority=no",
                                "--log-target=file:" + folder.getChildFile ("daemon.log").getFullPathName(),
                                "-L", "module-native-protocol-unix" };

    // A module and its arguments form a single word after -L; a sink "a" with the default settings
    // gives "module-null-sink sink_name=a format=s16le rate=48000 channels=2".
    for (const auto& sink : sinks)
        command.addArray ({ "-L", "module-null-sink sink_name=" + sink.name + " format=" + sink.format
                                      + " rate=" + juce::String (sink.rate) + " channels=" + juce::String (sink.channels) });

    // This process's clients, and the tools started from it, find the private daemon and only it.
    setVariable ("PULSE_SERVER", serverAddress());
    // This path lies under the HOME given to the daemon, so clients read the cookie that belongs
    // to it.
    setVariable ("PULSE_COOKIE", folder.getChildFile (".config/pulse/cookie").getFullPathName());
    setVariable ("PULSE_CLIENTCONFIG", clientConfig.getFullPathName());

    daemon = std::make_unique<juce::ChildProcess>();

    // The flags of 0 ask for no output pipe, which nobody here would read; the daemon logs to its
    // file.
    if (! daemon->start (command, 0))
    {
        daemon.reset();
        return false;
    }

    // Up to 100 rounds with 50 ms between them: about 5 seconds of sleep, plus the time the pactl
    // calls take.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (! daemon->isRunning())
            break;

        // The socket can exist before the daemon answers, so pactl has the last word; testing for
        // the file first saves starting pactl in vain.
        if (folder.getChildFile ("pulse/native").exists() && pactl ({ "info" }))
        {
            daemonPid = readDaemonPid();
            // If the default sink cannot be set, the result is false but the daemon stays up until
            // stop() or the destructor ends it.
            return sinks.size() == 0 || setDefaultSink (sinks.begin()->name);
        }

        juce::Thread::sleep (50);
    }

    // Reached when the daemon exited early or never answered; clearing it here lets start() be
    // called again.
    stop();
    return false;
}

int PulseServer::readDaemonPid() const
{
    // A missing or empty pid file reads as 0, which stop() takes to mean that no pid is known.
    return folder.getChildFile ("pulse/pid").loadFileAsString().trim().getIntValue();
}

void PulseServer::stop()
{
    if (daemon == nullptr)
        return;

    // The pid must be above 0, since kill() with 0 would signal this process's whole group, the
    // test included. SIGTERM lets the daemon shut down in order; the forced kill below comes only
    // after 5 seconds.
    if (daemonPid > 0 && daemon->isRunning())
        ::kill (daemonPid, SIGTERM);

    // Our own child either way: the pid above came from the daemon this object launched.
    if (! daemon->waitForProcessToFinish (5000))
    {
        daemon->kill();
        daemon->waitForProcessToFinish (5000);
    }

    daemon.reset();
    daemonPid = 0;
}

bool PulseServer::isUp() const
{
    return daemon != nullptr && daemon->isRunning();
}

bool PulseServer::pactl (const juce::StringArray& arguments, juce::String* output) const
{
    juce::StringArray command { "pactl" };
    command.addArray (arguments);
    return runProcess (command, output);
}

bool PulseServer::setDefaultSink (const juce::String& sinkName) const
{
    return pactl ({ "set-default-sink", sinkName });
}

//==================================================================================================
ScopedNoSoundServer::ScopedNoSoundServer()
    : server ("PULSE_SERVER", "unix:/nonexistent/korvalin-no-sound-server")
{
}

//==================================================================================================
PulseServer::TonePlayer::~TonePlayer()
{
    // paplay would otherwise play on to the end of its file after the test has dropped the player.
    if (process.isRunning())
    {
        process.kill();
        process.waitForProcessToFinish (2000);
    }
}

bool PulseServer::TonePlayer::isPlaying() const
{
    return process.isRunning();
}

std::unique_ptr<PulseServer::TonePlayer> PulseServer::playTone (const juce::String& sinkName, double frequencyHz,
                                                                float amplitude, int rate, double seconds) const
{
    // The same frequency, rate and amplitude give the same name, so a repeated tone is written
    // only once.
    const auto file = folder.getChildFile ("tone-" + juce::String (juce::roundToInt (frequencyHz)) + "-" + juce::String (rate)
                                           + "-" + juce::String (amplitude) + ".wav");

    if (! file.existsAsFile())
    {
        const auto length = static_cast<int> (seconds * rate);
        // The phase advance per sample in radians: 440 Hz at 48000 is about 0.0576, or some 109
        // samples a cycle.
        const auto step = juce::MathConstants<double>::twoPi * frequencyHz / rate;
        juce::AudioBuffer<float> tone (1, length);

        for (int i = 0; i < length; ++i)
            tone.setSample (0, i, amplitude * static_cast<float> (std::sin (step * i)));

        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return nullptr;

        // The writer takes over the stream only if it is created, so the unique_ptr keeps it until
        // then and still frees it on the failure path.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), static_cast<double> (rate), 1, 16, {}, 0));

        if (writer == nullptr)
            return nullptr;

        stream.release();  // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (tone, 0, length))
            return nullptr;
    }

    // The writer's scope has ended, which completes the WAV header and closes the file before
    // paplay opens it.
    auto player = std::make_unique<TonePlayer>();

    // True from start() means that paplay was launched, not that the tone can be heard yet.
    if (! player->process.start (juce::StringArray { "paplay", "--latency-msec=20", "--device=" + sinkName, file.getFullPathName() }, 0))
        return nullptr;

    return player;
}

} // namespace korvalin::test
