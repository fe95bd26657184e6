/*
 * Redraws the editor from one analysis frame per refresh. refreshFromProcessor reads the frame,
 * re-reads slow settings on a countdown, then fills the light swatches from the bus's merged frame
 * or, failing that, from the local preview. The status line and captions come next. Last, the
 * gathered values are compared with those of the previous refresh, so an area is repainted only
 * when what it shows has changed. The click and band callbacks pass the user's changes on to the
 * bus or the processor.
 */
#include "ui/editor/KorvalinSyncEditor.h"

#include "processor/KorvalinSyncProcessor.h"
#include "processor/ParameterIds.h"
#include "ui/editor/LightPreview.h"
#include "ui/editor/StatusLine.h"
#include "ui/editor/StatusLineFit.h"
#include "ui/look/BrandColours.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvalin
{

namespace
{
    // Reads a parameter's current value; a null pointer yields the fallback, so callers need no
    // checks of their own.
    float valueOr (const std::atomic<float>* value, float fallback) noexcept
    {
        return value != nullptr ? value->load() : fallback;
    }
}

void KorvalinSyncEditor::refreshFromProcessor()
{
    // In a minimised or hidden window nothing of the editor can be seen: no frame is taken, nothing is drawn.
    if (getPeer() != nullptr && ! isShowing())
    {
        // Makes the next refresh that runs repaint the whole editor, since the areas' last values
        // say nothing about what was lost meanwhile.
        missedRefreshes = true;
        return;
    }

    // The tempo, section and preview code below reads this one copy, so they all show the same
    // moment.
    latestFrame = processor.frameBuffer.read();
    analyzer.pushFrame (latestFrame);

    // Settings that come from files or are rebuilt from the processor's state change seldom.
    if (refreshCountdown-- <= 0)
    {
        // The test sees the value before the decrement: after a reset to 15, the next 15 refreshes
        // see 15 down to 1 and skip, and the 16th sees 0 and re-reads.
        refreshCountdown = 15;
        rereadSlowSettings();
    }

    // Must follow the slow re-read, which resets lightCount to the configured count, and precede
    // the repaint step, which compares the swatches filled here.
    if (! showMergedLights())
        showLocalPreview();

    updateStatusLine();
    updateButtonCaptions();
    repaintChangedAreas();
}

KorvalinSyncEditor::TempoShown KorvalinSyncEditor::tempoShown() const noexcept
{
    // Without host sync the pulse is held at 0, so a beat phase that keeps moving causes no
    // repaints.
    const bool playing = latestFrame.hostSynced;
    return { latestFrame.bpm, playing, playing ? latestFrame.beatPhase : 0.0f };
}

KorvalinSyncEditor::SectionShown KorvalinSyncEditor::sectionShown() const noexcept
{
    // Clamped before it is compared, so a change from 1.2 to 1.5 counts as no change and repaints
    // nothing.
    return { latestFrame.section, isStrobeMarkerShown(), std::clamp (latestFrame.sectionIntensity, 0.0f, 1.0f),
             latestFrame.sectionBoundary };
}

void KorvalinSyncEditor::repaintChangedAreas()
{
    const auto tempo = tempoShown();
    const auto section = sectionShown();
    const auto lights = std::min (lightCount, maxChannels);
    // A negative count would turn into a huge size_t, so it is raised to 0 before it sizes the
    // memory comparisons.
    const auto count = static_cast<std::size_t> (std::max (lights, 0));
    const bool lightsChanged = lightCount != lastLightCount
                            || std::memcmp (swatchColours, lastSwatchColours, count * sizeof (swatchColours[0])) != 0
                            || std::memcmp (swatchLevels, lastSwatchLevels, count * sizeof (swatchLevels[0])) != 0;

    if (missedRefreshes)
    {
        // Whatever was drawn before the editor went out of sight may be stale everywhere.
        missedRefreshes = false;
        repaint();
    }
    else
    {
        if (tempo.bpm != lastTempo.bpm || tempo.playing != lastTempo.playing || tempo.pulse != lastTempo.pulse)
            repaint (tempoArea());

        if (section.section != lastSection.section || section.strobe != lastSection.strobe
            || section.intensity != lastSection.intensity || section.boundary != lastSection.boundary)
            repaint (sectionRowArea());

        if (lightsChanged)
            repaint (lightStripArea());
    }

    analyzer.repaintChangedParts();

    // Stored after a full repaint too, so the next refresh compares with what was last requested.
    // The swatch arrays are copied whole, whatever the light count.
    lastTempo = tempo;
    lastSection = section;
    lastLightCount = lightCount;
    std::memcpy (lastSwatchColours, swatchColours, sizeof (swatchColours));
    std::memcpy (lastSwatchLevels, swatchLevels, sizeof (swatchLevels));
}

void KorvalinSyncEditor::rereadSlowSettings()
{
    // The configured count; while the bus streams lights, showMergedLights replaces it within the
    // same refresh, before anything is compared or drawn.
    lightCount = processor.getChannelCount();
    editorChannelMap = processor.getChannelMap();
    editorPalette = processor.getPalette();
    analyzer.setBandConfig (processor.bandLayout);
    analyzer.setPalette (editorPalette);

    float gates[maxBands] {};

    for (int band = 0; band < maxBands; ++band)
        gates[band] = valueOr (bandThreshValues[band], 0.0f);

    analyzer.setGates (gates);

    // The verdict is stored for updateStatusLine, which may therefore act on one that is up to 15
    // refreshes old.
    noAudioCallbacks = audioCallbackWatch.isQuiet (processor.processBlockCount.load (std::memory_order_relaxed),
                                                   juce::Time::getMillisecondCounter());
}

// Returns true only after filling the swatches from the bus. On false it has changed neither
// lightCount nor the swatches, and the caller runs the local preview instead.
bool KorvalinSyncEditor::showMergedLights()
{
    auto& bus = *processor.bus;

    if (! bus.isStreaming())
        return false;

    const auto merged = bus.getLatestFrame();

    if (merged.count < 1)
        return false;

    // What the bridge receives wins over the configured count until the next slow re-read.
    lightCount = merged.count;

    // lightCount keeps the full merged count, while the loop stops at maxChannels, the size of the
    // swatch arrays.
    for (int light = 0; light < std::min (lightCount, maxChannels); ++light)
        showMergedLight (merged.lights[light], swatchColours[light], swatchLevels[light]);

    return true;
}

void KorvalinSyncEditor::showLocalPreview()
{
    // Read at every refresh rather than on the countdown, so the preview follows a moving control
    // without delay.
    LightLevelTuning tuning;
    tuning.masterBrightness = valueOr (masterBrightnessValue, 1.0f);
    tuning.brightnessFloor = valueOr (brightnessFloorValue, 0.12f);
    tuning.punch = valueOr (punchValue, 0.5f);
    tuning.dynamics = valueOr (dynamicsValue, 0.7f);

    EffectSelection effects;
    effects.effectMode = static_cast<int> (valueOr (effectModeValue, 0.0f));

    for (int band = 0; band < maxBands; ++band)
    {
        const auto choice = static_cast<int> (valueOr (bandEffectValues[band], 0.0f));
        // Clamped before narrowing: a choice of 300 becomes 4, whereas a bare cast to int8_t would
        // wrap it to 44.
        effects.bandEffect[band] = static_cast<int8_t> (std::clamp (choice, 0, 4));
    }

    previewLights (latestFrame, editorChannelMap, editorPalette, tuning, effects, lightCount, swatchColours, swatchLevels);
}

void KorvalinSyncEditor::updateStatusLine()
{
    auto& bus = *processor.bus;
    const bool streaming = bus.isStreaming();

    // While the hint is due, the early return leaves connectClicked's text in the label; 0 stands
    // for no hint.
    if (connectHintUntil != 0)
    {
        // The hint goes once a stream runs (from here or the bridge setup) or after it has been readable a while.
        if (! streaming && static_cast<juce::int32> (juce::Time::getMillisecondCounter() - connectHintUntil) < 0)
            return;

        connectHintUntil = 0;
    }

    // With nothing calling the processor, "Sys Audio" analyses nothing however well the capture runs.
    if (sysAudioButton.isVisible() && noAudioCallbacks && processor.systemAudioEnabled.load (std::memory_order_acquire))
    {
        showStatusLine (statusLabel, makeNoAudioDeviceLine());
        return;
    }

    const auto state = ! streaming ? StreamState::idle
                     : bus.isBridgeConnected() ? StreamState::connected
                                               : StreamState::connecting;
    // Fetched only while connecting, the one state in which makeStatusLine uses it.
    const auto busStatus = state == StreamState::connecting ? bus.getStatusMessage() : juce::String();

    showStatusLine (statusLabel, makeStatusLine (state, busStatus, bus.getInstanceCount()));
}

void KorvalinSyncEditor::updateButtonCaptions()
{
    const juce::String connectCaption (processor.bus->isStreaming() ? "Disconnect" : "Connect");

    if (connectButton.getButtonText() != connectCaption)
        connectButton.setButtonText (connectCaption);

    if (! sysAudioButton.isVisible())
        return;

    const bool on = processor.systemAudioEnabled.load (std::memory_order_acquire);
    // Enabled and running are separate: the capture may be switched on but absent or not yet
    // running, which shows as "..." in orange instead of "ON" in green.
    const bool running = processor.systemCapture != nullptr && processor.systemCapture->isRunning();

    const juce::String caption (on ? (running ? "Sys Audio: ON" : "Sys Audio: ...") : "Sys Audio");
    const auto colour = on ? (running ? BrandColours::green : BrandColours::orange) : BrandColours::dimText;

    if (sysAudioButton.getButtonText() != caption)
        sysAudioButton.setButtonText (caption);

    sysAudioButton.setColour (juce::TextButton::textColourOffId, juce::Colour (colour));
}

// Toggles the stream. If no connection can be made from the saved bridge, a hint naming the file
// replaces the status line until its deadline.
void KorvalinSyncEditor::connectClicked()
{
    if (processor.bus->isStreaming())
    {
        processor.bus->stopStream();
        return;
    }

    if (! processor.connectFromSavedBridge())
    {
        showStatusLine (statusLabel, juce::String::fromUTF8 ("Add bridge.json \xe2\x86\x92 ")
                                         + KorvalinSyncProcessor::getBridgeFile().getFullPathName());
        // Never 0, which means no hint.
        connectHintUntil = std::max (juce::Time::getMillisecondCounter() + connectHintMilliseconds, juce::uint32 (1));
    }
}

void KorvalinSyncEditor::sysAudioClicked()
{
    processor.setSystemAudioEnabled (! processor.systemAudioEnabled.load (std::memory_order_acquire));
}

void KorvalinSyncEditor::bandsChanged (const BandConfig& layout)
{
    processor.setBandConfig (layout);
}

// The gate arrives in the parameter's own units, while setValueNotifyingHost expects 0 to 1, hence
// the conversion. A band without a parameter is ignored.
void KorvalinSyncEditor::gateChanged (int band, float gate)
{
    auto* parameter = processor.parameters.getParameter (ParameterIds::bandThresh (band));

    if (parameter == nullptr)
        return;

    // No gesture: the view reports every step of a drag, and the host hears each value as it comes.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (gate));
}

} // namespace korvalin
