/*
 * Turns incoming audio into analysis frames, one for each hop of 512 samples, whatever block size
 * the host uses. Each block first refreshes host timing, band layout and parameters, then feeds
 * gained mono samples into a ring and the transient detector. When a hop fills, the frame stage
 * runs spectrum, tempo, band, loudness and section steps in a fixed order, since later steps read
 * what earlier ones put in the frame. The finished frame goes to the editor's buffer and to the
 * bus slot. resetAnalysis must run before the first block, because it sets every rate-dependent
 * coefficient.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/analysis/OnePoleCoefficients.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{
namespace
{

float readRaw (const std::atomic<float>* handle, float fallback) noexcept
{
    return handle != nullptr ? handle->load (std::memory_order_relaxed) : fallback;
}

// Truncates toward zero, so a stored 2.9 reads as 2; an unbound handle reads as 0.
int readRawInt (const std::atomic<float>* handle) noexcept
{
    return static_cast<int> (readRaw (handle, 0.0f));
}

bool readRawFlag (const std::atomic<float>* handle) noexcept
{
    return readRaw (handle, 0.0f) > 0.5f;
}

// Anything beyond this is not audio; letting it through would overflow the squared sums into
// infinities that no later finite input could wash out.
constexpr float largestAnalysedSample = 1.0e6f;

} // namespace

//==============================================================================
void KorvalinSyncProcessor::resetAnalysis (double newSampleRate)
{
    // Frames per second, not samples: 48000 / 512 gives 93.75. The stages that advance once per
    // frame are prepared with this rate, those that take raw samples or spectra with the sample
    // rate.
    const auto frameRate = newSampleRate / static_cast<double> (hopSize);

    std::fill (std::begin (sampleRing), std::end (sampleRing), 0.0f);
    ringPos = 0;
    hopCount = 0;

    spectrumStage.prepare (newSampleRate);
    // Must follow spectrumStage.prepare, because the bins that belong to a band's edges in Hz
    // depend on the sample rate. pickUpBandLayout would not redo them while the layout stays the
    // same.
    findActiveBandBins();
    bandStage.prepare (frameRate);
    transientDetector.prepare (newSampleRate);

    tempoTracker.prepare (frameRate);
    hostBpm = 120.0;
    hostPpq = 0.0;
    hostPositionValid = hostPlaying = false;

    sectionClassifier.prepare (frameRate);
    noveltyDetector.prepare (frameRate);

    transientPending = false;
    silentFrames = 0;
    // About a quarter of a second of quiet frames, but at least 4: at 48 kHz, 0.25 * 93.75 = 23.4
    // becomes 23 frames.
    silenceLimit = std::max (static_cast<int> (0.25 * frameRate), 4);
    loudShort = loudLong = 0.0f;
    loudShortCoef = smoothingCoefficient (0.35, frameRate);
    loudLongCoef = smoothingCoefficient (8.0, frameRate);
    dropEnv = 0.0f;
    dropDecay = decayFactor (0.15, frameRate);
}

void KorvalinSyncProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    resetAnalysis (newSampleRate);
    // Allocated here at a fixed size so that processBlock never has to allocate; the host's
    // maximum block size is therefore not needed.
    stagingBuffer.assign (static_cast<size_t> (stagingSize), 0.0f);

    // start() stops a running capture first.
    if (systemAudioEnabled.load (std::memory_order_acquire) && systemCapture != nullptr)
        systemCapture->start (newSampleRate);

    setLatencySamples (0);
}

//==============================================================================
void KorvalinSyncProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // A separate load and store is enough with a single writer. It comes before the empty-block
    // return, so blocks without samples count too.
    processBlockCount.store (processBlockCount.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    readHostPosition();
    pickUpBandLayout();

    if (slot != nullptr)
        mirrorLightParameters (*slot);

    sectionClassifier.setReactivity (std::clamp (readRaw (handles.aggressiveness, 0.5f), 0.0f, 1.0f));
    tempoTracker.setEnabled (readRawFlag (handles.optTempoTrack));
    const auto gain = readRaw (handles.sensitivity, 1.0f);

    // A block larger than the staging buffer (16384 samples) is analysed from the host's input
    // instead, since popSamples would have no room for it.
    const auto useSystemInput = systemAudioEnabled.load (std::memory_order_acquire)
                                && systemCapture != nullptr
                                && numSamples <= static_cast<int> (stagingBuffer.size());

    if (useSystemInput)
    {
        systemCapture->popSamples (stagingBuffer.data(), numSamples);
        const auto* staged = stagingBuffer.data();
        analyseInput (numSamples, [staged, gain] (int i) noexcept { return gain * staged[i]; });
        return;
    }

    // The buffer is only read: the audio passes through untouched.
    const auto* left = buffer.getReadPointer (0);
    // Mono reads channel 0 twice, so 0.5 * (left + right) gives the channel back at its own level.
    // Channels beyond the second are not analysed.
    const auto* right = buffer.getReadPointer (numChannels > 1 ? 1 : 0);
    analyseInput (numSamples, [left, right, gain] (int i) noexcept { return gain * 0.5f * (left[i] + right[i]); });
}

void KorvalinSyncProcessor::readHostPosition() noexcept
{
    // Cleared first, so each early return leaves the position marked invalid. Tempo and beat
    // position keep their last values when the host leaves them out.
    hostPositionValid = false;
    hostPlaying = false;

    auto* currentPlayHead = getPlayHead();

    if (currentPlayHead == nullptr)
        return;

    const auto position = currentPlayHead->getPosition();

    if (! position.hasValue())
        return;

    hostPositionValid = true;
    hostPlaying = position->getIsPlaying();

    if (const auto bpm = position->getBpm())
        hostBpm = *bpm;

    if (const auto ppq = position->getPpqPosition())
        hostPpq = *ppq;
}

void KorvalinSyncProcessor::pickUpBandLayout() noexcept
{
    const auto layout = bandLayoutBuffer.read();
    auto changed = layout.count != activeBands.count;

    for (int band = 0; ! changed && band < std::clamp (layout.count, 0, maxBands); ++band)
    {
        const auto& now = layout.bands[band];
        const auto& before = activeBands.bands[band];
        // Written as "not equal" so a NaN edge counts as a change.
        changed = ! (now.loHz == before.loHz) || ! (now.hiHz == before.hiHz);
    }

    // Latched rather than assigned: several short blocks can pass before a hop completes, and the
    // change must still be set when runFrameStage hands it to the band stage and clears it.
    bandsChanged = bandsChanged || changed;
    activeBands = layout;

    if (changed)
        findActiveBandBins();
}

void KorvalinSyncProcessor::findActiveBandBins() noexcept
{
    for (int band = 0; band < std::clamp (activeBands.count, 0, maxBands); ++band)
        activeBins[band] = spectrumStage.findBandBins (activeBands.bands[band].loHz, activeBands.bands[band].hiHz);
}

// Copies the current light settings into the slot as independent relaxed atomics, so a reader may
// see values from two different blocks mixed. The fallbacks apply only while a handle is unbound.
void KorvalinSyncProcessor::mirrorLightParameters (InstanceSlot& target) const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    target.masterBrightness.store (readRaw (handles.masterBrightness, 1.0f), relaxed);
    target.zoneStart.store (readRawInt (handles.zoneStart), relaxed);
    target.zoneCount.store (readRawInt (handles.zoneCount), relaxed);
    target.mergePolicy.store (readRawInt (handles.mergePolicy), relaxed);
    target.brightnessFloor.store (readRaw (handles.brightnessFloor, 0.12f), relaxed);
    target.punch.store (readRaw (handles.punch, 0.5f), relaxed);
    target.dynamics.store (readRaw (handles.dynamics, 0.7f), relaxed);
    target.effectMode.store (readRawInt (handles.effectMode), relaxed);
    target.optColorRotate.store (readRawFlag (handles.optColorRotate), relaxed);
    target.optDropFlash.store (readRawFlag (handles.optDropFlash), relaxed);
    target.optAutoStrobe.store (readRawFlag (handles.optAutoStrobe), relaxed);
    target.optRoamCalm.store (readRawFlag (handles.optRoamCalm), relaxed);
    target.optHueBreath.store (readRawFlag (handles.optHueBreath), relaxed);
    target.strobeThreshold.store (readRaw (handles.strobeThreshold, 0.8f), relaxed);

    for (int band = 0; band < maxBands; ++band)
        target.bandEffect[static_cast<size_t> (band)].store (readRawInt (handles.bandEffect[band]), relaxed);
}

//==============================================================================
template <typename InputSample>
void KorvalinSyncProcessor::analyseInput (int numSamples, InputSample inputSample) noexcept
{
    // Runs of samples up to the next frame: each run first goes into the ring, then through the transient
    // detector, then the frame stage runs if the hop is complete. Per sample this is the same arithmetic
    // in the same order as one sample at a time.
    for (int done = 0; done < numSamples;)
    {
        // Hops start at multiples of hopSize in the ring, so the ring's end never cuts a run short in practice.
        const auto run = std::min ({ numSamples - done, hopSize - hopCount, ringSize - ringPos });
        // With 300 samples already in the hop, a block of 1000 splits into runs of 212, 512 and
        // 276: two frames are made and 276 samples wait for the next block.
        auto* runStart = sampleRing + ringPos;

        for (int i = 0; i < run; ++i)
        {
            // Gain is already applied here, so the limit below judges the scaled value. A NaN
            // fails that comparison and becomes 0.
            const auto x = inputSample (done + i);

            // Non-finite or absurd samples are analysed as silence, so one bad block cannot poison the state.
            runStart[i] = std::abs (x) <= largestAnalysedSample ? x : 0.0f;
        }

        // Kept until the next frame, so a hit early in a hop is reported even when the hop spans
        // several blocks.
        if (transientDetector.processRun (runStart, run))
            transientPending = true;

        // The mask wraps the position and needs ringSize to be a power of two. Afterwards ringPos
        // marks the oldest sample, which is where the spectrum stage is told to start.
        ringPos = (ringPos + run) & (ringSize - 1);
        hopCount += run;
        done += run;

        if (hopCount == hopSize)
        {
            hopCount = 0;
            runFrameStage();
        }
    }
}

void KorvalinSyncProcessor::runFrameStage() noexcept
{
    spectrumStage.analyse (sampleRing, ringPos);

    // Bounds every per-band loop by the size of the fixed arrays, whatever count the layout
    // carries.
    const auto count = std::clamp (static_cast<int> (activeBands.count), 0, maxBands);
    float rms[maxBands] {}, flux[maxBands] {}, gains[maxBands] {}, thresholds[maxBands] {};

    for (int band = 0; band < count; ++band)
    {
        spectrumStage.measureBins (activeBins[band], rms[band], flux[band]);
        gains[band] = readRaw (handles.bandGain[band], 1.0f);
        thresholds[band] = readRaw (handles.bandThresh[band], 0.0f);
    }

    tempoTracker.advance (spectrumStage.getOnsetStrength());

    auto frame = initAnalysisFrame();
    // resetAnalysis leaves the counter alone, so indices keep rising when playback is prepared
    // again.
    frame.frameIndex = ++frameCounter;
    frame.bandCount = count;
    frame.totalFlux = spectrumStage.getTotalFlux();
    tempoTracker.fillFrameTiming (frame, hostPositionValid, hostPlaying, hostBpm, hostPpq);

    const auto meanSquare = transientDetector.getMeanSquare();
    // One frame at or above the threshold restarts the count; the cap keeps long silence from
    // overflowing it. The silent flag must be set before the band stage, which takes it as input.
    silentFrames = std::sqrt (std::max (meanSquare, 0.0f)) < 0.00015f ? std::min (silentFrames + 1, 100000) : 0;
    frame.silent = silentFrames >= silenceLimit;

    BandStage::Input bandInput;
    bandInput.rms = rms;
    bandInput.flux = flux;
    bandInput.gain = gains;
    bandInput.threshold = thresholds;
    bandInput.count = count;
    bandInput.silent = frame.silent;
    bandInput.bandsChanged = bandsChanged;
    bandStage.process (bandInput, frame);
    bandsChanged = false;

    // The floor keeps the division finite in silence. A peak of 0.5 over an RMS of 0.1 gives a
    // crest of 5.
    const auto rmsInput = std::max (std::sqrt (std::max (meanSquare, 1.0e-12f)), 1.0e-6f);
    frame.crest = std::clamp (transientDetector.getPeakHold() / rmsInput, 1.0f, 64.0f);

    std::copy (spectrumStage.getSpectrum(), spectrumStage.getSpectrum() + spectrumBandCount, frame.spectrum);

    frame.hitDensity = bandStage.advanceHitDensity();

    frame.transient = transientPending;
    transientPending = false;

    // Compares recent loudness with the long-term level: a ratio of 0.5 gives about 0.41, and a
    // ratio of 2 gives 2.46, which is held at 1.6. Silence or a near-zero long average yields the
    // neutral 1.
    loudShort += (frame.level - loudShort) * loudShortCoef;
    loudLong += (frame.level - loudLong) * loudLongCoef;
    frame.dynamicsRatio = (frame.silent || loudLong < 1.0e-6f)
                              ? 1.0f
                              : std::clamp (std::pow (loudShort / loudLong, 1.3f), 0.25f, 1.6f);

    // Decay comes before the trigger, so the frame that carries a transient publishes exactly 1
    // and the fade starts with the next one.
    dropEnv *= dropDecay;

    if (frame.transient)
        dropEnv = 1.0f;

    frame.dropFlash = dropEnv;

    sectionClassifier.classifySection (frame);
    frame.sectionBoundary = noveltyDetector.detectNovelty (frame);

    publishFrame (frame);
}

void KorvalinSyncProcessor::publishFrame (const AnalysisFrame& frame) noexcept
{
    frameBuffer.write (frame);

    // A full FIFO loses the frame for the bus only; the editor has it already.
    if (slot != nullptr)
        slot->pushFrame (frame);
}

} // namespace korvalin
