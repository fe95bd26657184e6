/*
 * Keeps the instance slots, bridge settings, status text and identify countdown behind busLock,
 * which the tick in renderAndSend also holds while it drains and renders slots. Settings and
 * status are therefore handed out as copies, and a slot cannot be deleted in the middle of a
 * render. getSharedBus gives all its callers the same bus for as long as one of them holds it.
 */
#include "engine/bus/KorvalinBus.h"

namespace korvalin
{

KorvalinBus::KorvalinBus() : juce::Thread ("KorvalinBus") {}

KorvalinBus::~KorvalinBus()
{
    // Waits for the bus thread to end, so no tick can touch a slot afterwards. It has to come
    // before busLock is taken: a tick waiting for that lock could never finish.
    stopStream();
    streamer.stop();

    const juce::ScopedLock lock (busLock);

    // Newest first, as they were registered.
    while (! slots.isEmpty())
        slots.remove (slots.size() - 1);
}

InstanceSlot* KorvalinBus::registerInstance()
{
    const juce::ScopedLock lock (busLock);
    return slots.add (new InstanceSlot (nextId++));
}

void KorvalinBus::unregisterInstance (InstanceSlot* slot)
{
    const juce::ScopedLock lock (busLock);
    slots.removeObject (slot, true);
}

BridgeSettings KorvalinBus::getBridgeSettings() const
{
    const juce::ScopedLock lock (busLock);
    return settings;
}

void KorvalinBus::setBridgeSettings (const BridgeSettings& newSettings)
{
    const juce::ScopedLock lock (busLock);
    settings = newSettings;
}

void KorvalinBus::identifyChannel (int index)
{
    const juce::ScopedLock lock (busLock);
    identifyIndex = index;
    identifyTicks = 50;
}

int KorvalinBus::getInstanceCount() const
{
    const juce::ScopedLock lock (busLock);
    return slots.size();
}

juce::String KorvalinBus::getStatusMessage() const
{
    const juce::ScopedLock lock (busLock);
    return statusMessage;
}

std::shared_ptr<KorvalinBus> getSharedBus()
{
    static juce::SpinLock busPointerLock;
    // Weak, so this static does not keep the bus alive: the bus goes when its last holder lets go.
    static std::weak_ptr<KorvalinBus> liveBus;

    const juce::SpinLock::ScopedLockType lock (busPointerLock);

    if (auto bus = liveBus.lock())
        return bus;

    auto bus = std::make_shared<KorvalinBus>();
    liveBus = bus;
    return bus;
}

} // namespace korvalin
