/*
 * Records what an output device plays by reading the monitor source of its PulseAudio sink. The
 * enumerator owns the connection and its main loop, and each client borrows them, so clients must
 * be destroyed first. Server replies arrive in callbacks that run while one of these methods turns
 * the loop, on the calling thread. The order is create, openLoopbackClient, initialise,
 * getCaptureService and start, then rounds of getNextPacketSize, getBuffer and releaseBuffer.
 */
#include "platform/audio/LoopbackAudio.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvalin
{

namespace
{
constexpr int connectTimeoutMs = 2000;
constexpr int requestTimeoutMs = 1000;
// Longest single wait in the poll, and so roughly how long a cancellation can go unnoticed.
constexpr int pollSliceUs = 20000;
constexpr const char* clientName = "Korvalin Sync";
} // namespace

//==================================================================================================
/** The sound-server connection: a main loop that only the owning thread runs, and its context. */
struct AudioDeviceEnumerator::Connection
{
    explicit Connection (const std::atomic<bool>& cancelFlag) : cancel (cancelFlag) {}

    ~Connection()
    {
        // The context works through the loop's API, so it goes before the loop. Either can be null
        // when create gave up part way.
        if (context != nullptr)
        {
            pa_context_disconnect (context);
            pa_context_unref (context);
        }

        if (loop != nullptr)
            pa_mainloop_free (loop);
    }

    bool isGood() const
    {
        return context != nullptr && PA_CONTEXT_IS_GOOD (pa_context_get_state (context));
    }

    /** Runs the main loop until `done` holds; false on time-out, cancellation or a failed connection. */
    template <typename Predicate>
    bool runUntil (Predicate done, int timeoutMs)
    {
        // Fixed once, so events that wake the loop early do not extend the time-out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! done())
        {
            // `done` has been tested just before, so a result that has already arrived counts even
            // if cancellation comes at the same moment.
            if (cancel.load (std::memory_order_relaxed) || ! isGood())
                return false;

            const auto remaining = std::chrono::duration_cast<std::chrono::microseconds> (deadline - std::chrono::steady_clock::now()).count();

            if (remaining <= 0)
                return false;

            // With 50 ms left the waits are at most 20, 20 and 10 ms, so the last one does not
            // overrun the deadline.
            const auto slice = static_cast<int> (std::min<long long> (remaining, pollSliceUs));

            if (pa_mainloop_prepare (loop, slice) < 0 || pa_mainloop_poll (loop) < 0 || pa_mainloop_dispatch (loop) < 0)
                return false;
        }

        return true;
    }

    /** Handles whatever the server has already sent, without waiting. */
    void dispatchPending()
    {
        // The limit of 64 rounds keeps a steady stream of events from holding the caller here;
        // what is left waits for the next call.
        for (int i = 0; i < 64; ++i)
            if (pa_mainloop_iterate (loop, 0, nullptr) <= 0)
                break;
    }

    /** Waits for an operation to complete and lets go of it; false when it did not finish in time. */
    bool finish (pa_operation* operation)
    {
        // PulseAudio returns null when the request could not be made, so there is nothing to wait
        // for or release.
        if (operation == nullptr)
            return false;

        const bool finished = runUntil ([operation] { return pa_operation_get_state (operation) != PA_OPERATION_RUNNING; },
                                        requestTimeoutMs);

        // The callback writes to a local of the caller that is gone after the return; cancelling
        // keeps a late reply from reaching it.
        if (! finished)
            pa_operation_cancel (operation);

        pa_operation_unref (operation);
        return finished;
    }

    // Refers to the flag passed to create, which must outlive this connection.
    const std::atomic<bool>& cancel;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};

//==================================================================================================
/** One recording stream on the monitor of an output device. */
struct LoopbackAudioClient::Stream
{
    explicit Stream (AudioDeviceEnumerator::Connection& c) : connection (c) {}

    ~Stream()
    {
        if (stream != nullptr)
        {
            // A fragment that was peeked but not released is handed back before the stream is
            // disconnected.
            if (holdingFragment)
                pa_stream_drop (stream);

            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
        }
    }

    bool isGood() const
    {
        return stream != nullptr && connection.isGood() && PA_STREAM_IS_GOOD (pa_stream_get_state (stream));
    }

    AudioDeviceEnumerator::Connection& connection;
    // The source name, device format and channel map are filled from the sink's reply in
    // openLoopbackClient; streamSpec and frameBytes are set by initialise.
    std::string monitorSource;
    pa_sample_spec deviceSpec {};
    pa_channel_map channelMap {};
    pa_sample_spec streamSpec {};
    pa_stream* stream = nullptr;
    size_t frameBytes = 0;
    // True from a successful peek until the matching drop; it keeps the two calls paired.
    bool holdingFragment = false;
};

//==================================================================================================
AudioDeviceEnumerator::AudioDeviceEnumerator (std::unique_ptr<Connection> c) : connection (std::move (c)) {}

AudioDeviceEnumerator::~AudioDeviceEnumerator() = default;

std::unique_ptr<AudioDeviceEnumerator> AudioDeviceEnumerator::create (const std::atomic<bool>& cancel)
{
    // Held by unique_ptr from the start, so each early return below releases whatever has been
    // created so far.
    auto connection = std::make_unique<Connection> (cancel);
    connection->loop = pa_mainloop_new();

    if (connection->loop == nullptr)
        return nullptr;

    connection->context = pa_context_new (pa_mainloop_get_api (connection->loop), clientName);

    // Never start a sound server of our own: with none running there is nothing to record.
    if (connection->context == nullptr
        || pa_context_connect (connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;

    auto* context = connection->context;
    // Connecting is asynchronous: the call above starts it, and the state reaches READY while the
    // loop runs here.
    const bool ready = connection->runUntil ([context] { return pa_context_get_state (context) == PA_CONTEXT_READY; },
                                             connectTimeoutMs);

    if (! ready)
        return nullptr;

    return std::unique_ptr<AudioDeviceEnumerator> (new AudioDeviceEnumerator (std::move (connection)));
}

bool AudioDeviceEnumerator::getDefaultOutputDeviceId (std::string& deviceId)
{
    if (! connection->isGood())
        return false;

    struct Reply
    {
        bool answered = false;
        std::string defaultSink;
    } reply;

    auto* operation = pa_context_get_server_info (
        connection->context,
        [] (pa_context*, const pa_server_info* info, void* userData)
        {
            auto& r = *static_cast<Reply*> (userData);
            r.answered = true;

            // The info structure is valid during the callback alone, so the name is copied into
            // the reply.
            if (info != nullptr && info->default_sink_name != nullptr)
                r.defaultSink = info->default_sink_name;
        },
        &reply);

    // On failure `deviceId` keeps its old value, and a server without a default sink counts as a
    // failure.
    if (! connection->finish (operation) || ! reply.answered || reply.defaultSink.empty())
        return false;

    deviceId = reply.defaultSink;
    return true;
}

std::unique_ptr<LoopbackAudioClient> AudioDeviceEnumerator::openLoopbackClient (const std::string& deviceId)
{
    if (! connection->isGood())
        return nullptr;

    auto stream = std::make_unique<LoopbackAudioClient::Stream> (*connection);

    struct Reply
    {
        LoopbackAudioClient::Stream& target;
        bool found = false;
    } reply { *stream };

    auto* operation = pa_context_get_sink_info_by_name (
        connection->context,
        deviceId.c_str(),
        [] (pa_context*, const pa_sink_info* info, int endOfList, void* userData)
        {
            auto& r = *static_cast<Reply*> (userData);

            // The callback runs once for the sink and again to end the list, with a negative value
            // on error. An unknown name brings no sink entry, so `found` stays false.
            if (endOfList != 0 || info == nullptr || info->monitor_source_name == nullptr)
                return;

            r.target.monitorSource = info->monitor_source_name;
            r.target.deviceSpec = info->sample_spec;
            r.target.channelMap = info->channel_map;
            r.found = true;
        },
        &reply);

    if (! connection->finish (operation) || ! reply.found)
        return nullptr;

    return std::unique_ptr<LoopbackAudioClient> (new LoopbackAudioClient (std::move (stream)));
}

//==================================================================================================
namespace
{
/** What the recording stream asks the server for: floats in this machine's byte order, at the device's rate
    and channel count. The server converts any device format into it, 24-bit and 8-bit ones included. */
pa_sample_spec recordingSpecFor (const pa_sample_spec& deviceSpec)
{
    pa_sample_spec spec = deviceSpec;
    // Rate and channels are kept, so 24-bit stereo at 48000 Hz is recorded as float stereo at
    // 48000 Hz, 8 bytes a frame.
    spec.format = PA_SAMPLE_FLOAT32NE;
    return spec;
}
} // namespace

LoopbackAudioClient::LoopbackAudioClient (std::unique_ptr<Stream> s) : stream (std::move (s)) {}

LoopbackAudioClient::~LoopbackAudioClient() = default;

bool LoopbackAudioClient::getMixFormat (LoopbackMixFormat& format) const
{
    // Derived from the device format the same way initialise does it, so the answer is available
    // before the stream exists and matches what is recorded.
    const auto spec = recordingSpecFor (stream->deviceSpec);

    if (pa_sample_spec_valid (&stream->deviceSpec) == 0 || pa_sample_spec_valid (&spec) == 0)
        return false;

    format.channels = spec.channels;
    format.sampleRate = static_cast<double> (spec.rate);
    format.bitsPerSample = 32;
    format.isFloat = true;
    return true;
}

bool LoopbackAudioClient::initialise (int bufferMilliseconds)
{
    auto& s = *stream;

    // One attempt per client: the stream stays set even when connecting fails, so a retry needs a
    // new client.
    if (s.stream != nullptr || ! s.connection.isGood())
        return false;

    s.streamSpec = recordingSpecFor (s.deviceSpec);
    s.frameBytes = pa_frame_size (&s.streamSpec);

    // A map that does not fit the channel count would make stream creation fail; null asks for the
    // default map instead.
    const auto* map = pa_channel_map_compatible (&s.channelMap, &s.streamSpec) != 0 ? &s.channelMap : nullptr;
    s.stream = pa_stream_new (s.connection.context, clientName, &s.streamSpec, map);

    if (s.stream == nullptr || s.frameBytes == 0)
        return false;

    pa_buffer_attr attributes;
    // All bits set is PulseAudio's value for "server default", so the fragment size is the one
    // attribute requested. For 10 ms of float stereo at 48000 Hz that is 480 frames of 8 bytes,
    // 3840 bytes.
    std::memset (&attributes, 0xff, sizeof (attributes));
    attributes.fragsize = static_cast<uint32_t> (pa_usec_to_bytes (static_cast<pa_usec_t> (bufferMilliseconds) * 1000, &s.streamSpec));

    // The stream stays on this device: when the device goes, the stream fails and the caller reopens.
    const auto flags = static_cast<pa_stream_flags_t> (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);

    // Success here means the request was issued; getCaptureService waits for its outcome.
    return pa_stream_connect_record (s.stream, s.monitorSource.c_str(), &attributes, flags) == 0;
}

bool LoopbackAudioClient::getCaptureService()
{
    auto& s = *stream;

    if (s.stream == nullptr)
        return false;

    auto* handle = s.stream;
    // The wait ends on leaving CREATING, for better or worse, so a refused stream is reported
    // without using up the time-out; the check below tells the two apart.
    const bool settled = s.connection.runUntil ([handle] { return pa_stream_get_state (handle) != PA_STREAM_CREATING; },
                                                requestTimeoutMs);

    return settled && pa_stream_get_state (handle) == PA_STREAM_READY;
}

bool LoopbackAudioClient::start()
{
    auto& s = *stream;

    if (! s.isGood())
        return false;

    // The callback sets this local, so finish must complete or cancel the operation before the
    // function returns.
    int succeeded = 0;
    auto* operation = pa_stream_cork (
        s.stream, 0, [] (pa_stream*, int success, void* userData) { *static_cast<int*> (userData) = success; }, &succeeded);

    return s.connection.finish (operation) && succeeded != 0;
}

void LoopbackAudioClient::stop()
{
    auto& s = *stream;

    if (! s.isGood())
        return;

    // Stopping does not wait for confirmation. Dropping the reference leaves the request running,
    // and the dispatch below gives the loop a turn to send it.
    if (auto* operation = pa_stream_cork (s.stream, 1, nullptr, nullptr))
        pa_operation_unref (operation);

    s.connection.dispatchPending();
}

bool LoopbackAudioClient::getNextPacketSize (int& frames)
{
    auto& s = *stream;
    frames = 0;

    if (s.stream == nullptr)
        return false;

    // Audio moves into the stream's buffer while the loop runs, so without this the size below
    // would not grow.
    s.connection.dispatchPending();

    if (! s.isGood())
        return false;

    const auto readable = pa_stream_readable_size (s.stream);

    if (readable == static_cast<size_t> (-1))
        return false;

    // 3840 readable bytes at 8 bytes a frame give 480 frames. An empty buffer gives 0 frames and
    // still returns true; the cap keeps the count within int.
    frames = static_cast<int> (std::min<size_t> (readable / s.frameBytes, 1u << 24));
    return true;
}

bool LoopbackAudioClient::getBuffer (LoopbackPacket& packet)
{
    auto& s = *stream;
    packet = {};

    // A packet must be released before the next is taken, since another peek would return the same
    // fragment.
    if (s.holdingFragment || ! s.isGood())
        return false;

    const void* data = nullptr;
    size_t bytes = 0;

    // Zero bytes means the buffer is empty; nothing has been taken then, so no drop is owed.
    if (pa_stream_peek (s.stream, &data, &bytes) < 0 || bytes == 0)
        return false;

    // Set for a gap too: it has a length but no data, and must be dropped for the read position to
    // move past it.
    s.holdingFragment = true;
    // Points into the stream's own buffer, so the samples must be used or copied before
    // releaseBuffer.
    packet.data = data;
    packet.frames = static_cast<int> (std::min<size_t> (bytes / s.frameBytes, 1u << 24));
    packet.silent = data == nullptr;  // a gap in the recording: its length is known, its samples are not
    return true;
}

void LoopbackAudioClient::releaseBuffer()
{
    auto& s = *stream;

    // A drop without a preceding peek is an error in PulseAudio; the flag makes a repeated or
    // unpaired release do nothing.
    if (s.holdingFragment && s.stream != nullptr)
        pa_stream_drop (s.stream);

    s.holdingFragment = false;
}

} // namespace korvalin
