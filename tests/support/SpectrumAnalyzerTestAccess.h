/*
 * Static functions that take a view and return the present value of one of its members or of its
 * timer settings, plus tick(), which moves the display on without waiting for the timer. Band, j
 * and entry are used as indexes without a range check, so the caller must keep them in range.
 */
#pragma once

#include "ui/spectrum/SpectrumAnalyzerComponent.h"

#include <algorithm>

namespace korvalin
{

/** Read access to the spectrum view's display state for tests, and its timer tick. */
struct SpectrumAnalyzerTestAccess
{
    using View = SpectrumAnalyzerComponent;

    // Returns a reference, so it must not be used after the view is gone; copy it to compare
    // before and after a change.
    static const BandConfig& bands (const View& v) { return v.bandConfig; }
    static float gate (const View& v, int band) { return v.gates[band]; }
    static float spectrum (const View& v, int j) { return v.spectrumSmoothed[j]; }
    static float gated (const View& v, int band) { return v.bandGatedSmoothed[band]; }
    static float level (const View& v, int band) { return v.bandLevelSmoothed[band]; }
    static float spectrumPeak (const View& v) { return v.spectrumPeak; }
    static float flash (const View& v) { return v.flash; }
    static int hoverDivider (const View& v) { return v.hoverDivider; }
    static int dragDivider (const View& v) { return v.dragDivider; }
    static int hoverGate (const View& v) { return v.hoverGate; }
    static int dragGate (const View& v) { return v.dragGate; }
    // entry is a position in the stored history, not an age, so read it together with historyPos
    // and historyCount.
    static float history (const View& v, int band, int entry) { return v.levelHistory[band][entry]; }
    static int historyPos (const View& v) { return v.historyPos; }
    static int historyCount (const View& v) { return v.historyCount; }
    static bool timerRunning (const View& v) { return v.isTimerRunning(); }
    static int timerInterval (const View& v) { return v.getTimerInterval(); }
    // Runs one callback at once on the calling thread, whether or not the timer is running.
    static void tick (View& v) { v.timerCallback(); }
};

} // namespace korvalin
