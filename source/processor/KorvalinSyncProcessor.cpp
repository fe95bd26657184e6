/*
 * Ties the plug-in's parameters, the bus and the optional system-audio capture to the host.
 * Construction prepares the analysis, looks up the parameter values and takes a slot on the bus,
 * which destruction gives back. Requests about channels and the bridge are passed straight to the
 * bus, while the capture is owned here and switched through an atomic flag.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
// The one include of a folder above this one: the plug-in framework asks the processor for its window.
#include "ui/editor/KorvalinSyncEditor.h"

namespace korvalin
{

KorvalinSyncProcessor::KorvalinSyncProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout()),
      bus (getSharedBus())
{
    resetAnalysis (sampleRate);
    bindParameterHandles();
    slot = bus->registerInstance();
    // The buffer and the active bands both start from the same layout, so they agree before any
    // change is made.
    bandLayoutBuffer.write (bandLayout);
    activeBands = bandLayout;
}

KorvalinSyncProcessor::~KorvalinSyncProcessor()
{
    if (slot != nullptr)
        bus->unregisterInstance (slot);
}

void KorvalinSyncProcessor::bindParameterHandles()
{
    namespace id = ParameterIds;
    // The lookup goes by string and returns a pointer to the live atomic value, so doing it once
    // spares later reads the search. An id that is absent from the parameter layout gives null.
    auto raw = [this] (const juce::String& parameterId) { return parameters.getRawParameterValue (parameterId); };

    handles.sensitivity = raw (id::sensitivity);
    handles.masterBrightness = raw (id::masterBrightness);
    handles.zoneStart = raw (id::zoneStart);
    handles.zoneCount = raw (id::zoneCount);
    handles.mergePolicy = raw (id::mergePolicy);
    handles.brightnessFloor = raw (id::brightnessFloor);
    handles.punch = raw (id::punch);
    handles.aggressiveness = raw (id::aggressiveness);
    handles.effectMode = raw (id::effectMode);
    handles.optColorRotate = raw (id::optColorRotate);
    handles.optDropFlash = raw (id::optDropFlash);
    handles.optAutoStrobe = raw (id::optAutoStrobe);
    handles.optRoamCalm = raw (id::optRoamCalm);
    handles.optHueBreath = raw (id::optHueBreath);
    handles.strobeThreshold = raw (id::strobeThreshold);
    handles.optTempoTrack = raw (id::optTempoTrack);
    handles.dynamics = raw (id::dynamics);

    for (int band = 0; band < maxBands; ++band)
    {
        handles.bandGain[band] = raw (id::bandGain (band));
        handles.bandEffect[band] = raw (id::bandEffect (band));
        handles.bandThresh[band] = raw (id::bandThresh (band));
    }
}

juce::AudioProcessorEditor* KorvalinSyncProcessor::createEditor()
{
    return new KorvalinSyncEditor (*this);
}

bool KorvalinSyncProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // Mono to mono and stereo to stereo pass; mono to stereo stops here. A disabled main bus
    // matches neither set below, so it is refused too.
    if (input != output)
        return false;

    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

void KorvalinSyncProcessor::setSystemAudioEnabled (bool enabled)
{
    if (! enabled)
    {
        // The flag is lowered before the capture stops, and on enabling it is raised only after
        // the start succeeds, so other threads are not told of a capture that has yet to start.
        systemAudioEnabled.store (false, std::memory_order_release);

        if (systemCapture != nullptr)
            systemCapture->stop();

        return;
    }

    // Created on the first enable and kept when disabled, so later enables restart the same
    // object.
    if (systemCapture == nullptr)
        systemCapture = std::make_unique<SystemAudioCapture>();

    if (systemCapture->start (sampleRate))
        systemAudioEnabled.store (true, std::memory_order_release);
}

void KorvalinSyncProcessor::identifyChannel (int channel)
{
    bus->identifyChannel (channel);
}

void KorvalinSyncProcessor::disconnectBridge()
{
    // No slot is passed, so the request addresses the bus itself rather than this instance's
    // registration.
    bus->stopStream();
}

} // namespace korvalin
