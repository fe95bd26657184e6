/*
 * Hands tests the members of a KorvalinSyncProcessor through static functions that take it by
 * const reference. The two stages, the detector and the band configuration come back as references
 * into the processor, so they show its current state and must not outlive it. The numbers and
 * flags are copies, fixed at the moment of the call. No function here takes a lock or computes
 * anything.
 */
#pragma once

#include "processor/KorvalinSyncProcessor.h"

namespace korvalin
{

/** Read-only view of a processor's analysis state for tests. */
struct AnalysisTestAccess
{
    static const SpectrumStage& spectrum (const KorvalinSyncProcessor& p) { return p.spectrumStage; }
    static const TransientDetector& transients (const KorvalinSyncProcessor& p) { return p.transientDetector; }
    static const BandStage& bands (const KorvalinSyncProcessor& p) { return p.bandStage; }
    // To compare the bands before and after a change, copy the result first: a kept reference
    // shows the later state.
    static const BandConfig& activeBands (const KorvalinSyncProcessor& p) { return p.activeBands; }
    static double sampleRate (const KorvalinSyncProcessor& p) { return p.sampleRate; }
    static int hopCount (const KorvalinSyncProcessor& p) { return p.hopCount; }
    static int silenceLimit (const KorvalinSyncProcessor& p) { return p.silenceLimit; }
    static int frameCounter (const KorvalinSyncProcessor& p) { return p.frameCounter; }
    static float loudShortCoef (const KorvalinSyncProcessor& p) { return p.loudShortCoef; }
    static float loudLongCoef (const KorvalinSyncProcessor& p) { return p.loudLongCoef; }
    static float dropDecay (const KorvalinSyncProcessor& p) { return p.dropDecay; }
    static size_t stagingSize (const KorvalinSyncProcessor& p) { return p.stagingBuffer.size(); }
    // The host values below are returned whatever this flag holds, so check it separately.
    static bool hostPositionValid (const KorvalinSyncProcessor& p) { return p.hostPositionValid; }
    static bool hostPlaying (const KorvalinSyncProcessor& p) { return p.hostPlaying; }
    static double hostBpm (const KorvalinSyncProcessor& p) { return p.hostBpm; }
    static double hostPpq (const KorvalinSyncProcessor& p) { return p.hostPpq; }
};

} // namespace korvalin
