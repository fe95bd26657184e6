#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace korvalin::test
{

/** A DTLS 1.2 server on loopback that accepts TLS_PSK_WITH_AES_128_GCM_SHA256 sessions with one identity
    and key, asks every client for a cookie first, decrypts each record and keeps its plaintext.
    One client session at a time: a hello from a new client address replaces the session.

    In silent mode it answers nothing and keeps only the record types of what arrives, to watch a
    client that never gets past its first hello. */
class FakeDtlsServer
{
public:
    FakeDtlsServer();
    ~FakeDtlsServer();

    /** Identity (the UTF-8 bytes) and key; set before start. */
    void setCredentials (const juce::String& identity, const juce::MemoryBlock& key);

    void setSilent (bool shouldStaySilent) noexcept { silent = shouldStaySilent; }

    bool start (int port, const juce::String& address = "127.0.0.1");
    void stop();

    /** How the server may end an established session of its own accord. */
    enum class Ending
    {
        closeNotification,
        fatalAlert
    };

    /** Ends the current session with a close notification or a fatal alert and forgets the client, as a
        restarted bridge would; a later hello starts a new session. False when no session was up. */
    bool endSession (Ending ending, int timeoutMs = 2000);

    /** Called on the server's thread with each decrypted packet, after it has been recorded. */
    void setPacketCallback (std::function<void (const juce::MemoryBlock&)> callback);

    std::vector<juce::MemoryBlock> getPackets() const;
    void clearPackets();

    bool waitForPackets (size_t count, int timeoutMs) const;
    bool waitForHandshakes (int count, int timeoutMs) const;
    bool waitForCloseNotifies (int count, int timeoutMs) const;
    bool waitForDatagrams (int count, int timeoutMs) const;

    int getHandshakeCount() const;
    int getFailedHandshakeCount() const;
    int getCloseNotifyCount() const;

    /** The record content type (first byte) of every datagram received in silent mode. */
    std::vector<int> getSilentRecordTypes() const;

private:
    struct Session;
    void run();
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs) const;

    std::unique_ptr<Session> session;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::String identity;
    juce::MemoryBlock key;
    std::thread thread;
    std::atomic<bool> running { false };
    std::atomic<bool> silent { false };
    std::atomic<int> endingRequest { 0 };  // 0 none, else 1 + the Ending, taken by the server's thread

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::function<void (const juce::MemoryBlock&)> packetCallback;
    std::vector<juce::MemoryBlock> packets;
    std::vector<int> silentRecordTypes;
    int handshakes = 0;
    int failedHandshakes = 0;
    int closeNotifies = 0;
    int sessionsEnded = 0;
    int endingsDone = 0;
};

/** Names an ending in test names and failure messages. */
inline void PrintTo (FakeDtlsServer::Ending ending, std::ostream* out)
{
    *out << (ending == FakeDtlsServer::Ending::closeNotification ? "close notification" : "fatal alert");
}

} // namespace korvalin::test
