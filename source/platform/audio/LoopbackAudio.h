#pragma once

#include "platform/audio/LoopbackMixFormat.h"

#include <atomic>
#include <memory>
#include <string>

namespace korvalin
{

class LoopbackAudioClient;

/** A connection to the sound server through which the default output device is found and recorded.

    Everything here runs on the one thread that created the enumerator; no call blocks longer than
    about a second, and every wait ends early once the `cancel` flag given to create() is set.
*/
class AudioDeviceEnumerator
{
public:
    /** Connects to the sound server; null when none answers. */
    static std::unique_ptr<AudioDeviceEnumerator> create (const std::atomic<bool>& cancel);
    ~AudioDeviceEnumerator();

    /** The id of the current default output device; false when there is none or the server is gone. */
    bool getDefaultOutputDeviceId (std::string& deviceId);

    /** Opens a client that records what the given output device plays; null when the device is unknown. */
    std::unique_ptr<LoopbackAudioClient> openLoopbackClient (const std::string& deviceId);

    struct Connection;

private:
    explicit AudioDeviceEnumerator (std::unique_ptr<Connection>);

    std::unique_ptr<Connection> connection;
};

/** Records the mix of one output device. Must not outlive the enumerator that opened it. */
class LoopbackAudioClient
{
public:
    ~LoopbackAudioClient();

    /** The format in which the recording hands over the device's mix: 32-bit floats at the device's own
        rate and channel count, whatever the device's sample format (the server converts); false when the
        server reports a device format that has no meaning. */
    bool getMixFormat (LoopbackMixFormat& format) const;

    /** Asks the server for a recording stream in the mix format with the given buffer length. */
    bool initialise (int bufferMilliseconds);

    /** Waits until the server has set the recording stream up; false when it refused. */
    bool getCaptureService();

    bool start();
    void stop();

    /** Frames waiting to be read; false when the stream or the server has failed. */
    bool getNextPacketSize (int& frames);

    /** The next waiting packet; hand it back with releaseBuffer() before asking for another. */
    bool getBuffer (LoopbackPacket& packet);
    void releaseBuffer();

    struct Stream;

private:
    friend class AudioDeviceEnumerator;
    explicit LoopbackAudioClient (std::unique_ptr<Stream>);

    std::unique_ptr<Stream> stream;
};

} // namespace korvalin
