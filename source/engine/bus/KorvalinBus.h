#pragma once

#include "engine/bridge/BridgeSettings.h"
#include "engine/bridge/DtlsStreamer.h"
#include "engine/bus/InstanceSlot.h"
#include "records/LightFrame.h"
#include "records/TripleBuffer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvalin
{

/** The process-wide meeting point of every processor instance and the one bridge connection. */
class KorvalinBus : public juce::Thread
{
public:
    KorvalinBus();
    ~KorvalinBus() override;

    /** The bus thread: pacing, tick and reconnect watchdog. */
    void run() override;

    InstanceSlot* registerInstance();
    void unregisterInstance (InstanceSlot* slot);

    BridgeSettings getBridgeSettings() const;
    void setBridgeSettings (const BridgeSettings& newSettings);

    /** Flashes light `index` (position in the settings' channel list) white for 50 ticks. */
    void identifyChannel (int index);

    int getInstanceCount() const;
    juce::String getStatusMessage() const;
    bool isStreaming() const noexcept { return streaming.load(); }
    bool isBridgeConnected() const noexcept { return streamer.isConnected(); }

    /** Message thread only: the newest merged frame. */
    LightFrame getLatestFrame() { return lightFrames.read(); }

    void startStream();
    void stopStream();

    /** Bus thread only: one tick (drain, render, merge, identify, publish, then encode and post). */
    void renderAndSend (LightRecord (&merged)[maxChannels], LightRecord (&instance)[maxChannels]);

private:
    void drainFrameFifo (InstanceSlot& slot) noexcept;
    void consumeAnalysisFrame (InstanceSlot& slot, const AnalysisFrame& frame) noexcept;
    void renderInstance (InstanceSlot& slot, LightRecord (&lights)[maxChannels], int lightCount) noexcept;
    void restartAfterLostSession();
    /** Sends the stream start request and shows its outcome in the status text. */
    void sendStartRequest (const BridgeSettings& current, const juce::String& statusOnSuccess);

    mutable juce::CriticalSection busLock;
    juce::OwnedArray<InstanceSlot> slots;
    int nextId = 1;
    BridgeSettings settings;
    juce::String statusMessage;
    DtlsStreamer streamer;
    std::atomic<bool> streaming { false };
    int identifyIndex = -1;
    int identifyTicks = 0;
    TripleBuffer<LightFrame> lightFrames;
    uint8_t sequence = 0;
    juce::MemoryBlock packet;  // the tick's encoded packet, kept so that steady streaming does not allocate

    friend struct KorvalinBusTestAccess;

    JUCE_DECLARE_NON_COPYABLE (KorvalinBus)
};

/** The live process-wide bus, or a new one when none lives. */
std::shared_ptr<KorvalinBus> getSharedBus();

} // namespace korvalin
