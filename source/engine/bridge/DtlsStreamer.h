#pragma once

#include "engine/bridge/BridgeSettings.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace korvalin
{

/** The bytes of a hexadecimal text (blanks at both ends ignored, first digit of a pair the high half);
    empty when the length is odd or any character is not a hexadecimal digit. */
juce::MemoryBlock hexToBytes (const juce::String& text);

/** The DTLS 1.2 PSK session to the bridge's streaming port, run on a worker thread of its own.

    A bridge address that is a host name is looked up on the worker, within the requests' lookup time-out,
    before the worker raises its priority. A stop or a new start ends that lookup, or a handshake waiting for
    the bridge's answer, at once. The bus thread hands it packets with post(); only
    the newest packet waits. Between writes, and at least every 200 ms, the worker reads what the bridge
    sent without waiting for it: a close notification or a fatal alert ends the session, anything else is
    dropped.
*/
class DtlsStreamer
{
public:
    DtlsStreamer();
    ~DtlsStreamer();

    /** Ends any previous session and starts the worker; true only means the worker runs. */
    bool start (const BridgeSettings& settings);

    /** Ends the session (with a close notification when one is up) and joins the worker. */
    void stop();

    /** Hands over a packet; a packet still waiting is replaced. */
    void post (const juce::MemoryBlock& packet);

    /** The handshake succeeded and neither side has ended the session since. */
    bool isConnected() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (DtlsStreamer)
};

} // namespace korvalin
