#pragma once

#include "records/AnalysisFrame.h"
#include "records/BandConfig.h"
#include "records/Palette.h"
#include "ui/look/CachedText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvalin
{

/** The editor's live spectrum: a 96-point curve on a logarithmic 20 Hz..20 kHz axis, split into the bands of a
    layout and filled in their light colours, with a level line and a draggable gate line per band and draggable
    dividers between bands. Four small controls at the top right change the band count and set the gates from
    the recent level history ("Auto Gate", and "auto" to repeat that every three seconds).

    The view holds no reference to the processor: its owner feeds it one frame per display refresh, copies band
    layout, palette and gates into it, and forwards the two callbacks. Message thread only. */
class SpectrumAnalyzerComponent : public juce::Component,
                                  private juce::Timer
{
public:
    static constexpr int historyLength = 512;

    SpectrumAnalyzerComponent();
    ~SpectrumAnalyzerComponent() override;

    /** A new band layout after every divider drag step and every band-count change. */
    std::function<void (const BandConfig&)> onBandsChanged;

    /** One band's new gate (0..0.95) after every gate drag step, and for every band after each auto-gate pass. */
    std::function<void (int band, float gate)> onGateChanged;

    /** Takes the newest frame; called once per display refresh, also with a repeated frame, so the smoothing and
        the level history advance per refresh. Does not repaint. */
    void pushFrame (const AnalysisFrame& frame) noexcept;

    /** Repaints what the frames and settings given since the last call changed: the plot while the curve or the
        level lines move, the whole view while a flash shows or fades and after new gates, bands or colours. */
    void repaintChangedParts();

    /** Copies twelve gates, leaving the one being dragged as the drag set it. Does not repaint. */
    void setGates (const float (&newGates)[maxBands]) noexcept;

    void setBandConfig (const BandConfig& newConfig) noexcept;
    void setPalette (const Palette& newPalette) noexcept;

    /** The palette entry of a band, else its default colour; opaque. */
    juce::Colour bandColour (int band) const noexcept;

    /** The plot: 16 px margins, 22 px more above for the header and 18 px more below for the labels. */
    juce::Rectangle<float> plotArea() const noexcept;
    static float frequencyToX (float frequencyHz, juce::Rectangle<float> plot) noexcept;
    static float xToFrequency (float x, juce::Rectangle<float> plot) noexcept;

    /** Where the band count ("6 bands") is written: under the right end of the control row, clear of the
        controls. */
    juce::Rectangle<int> bandCountCaptionArea() const noexcept;

    /** The band whose gate line is under a point, or -1. */
    int gateHitTest (juce::Point<float> point, juce::Rectangle<float> plot) const noexcept;

    /** The divider (upper edge of band i) under a point, or -1. */
    int dividerHitTest (juce::Point<float> point, juce::Rectangle<float> plot) const noexcept;

    /** One band more (+1) or fewer (-1), 2..12, spaced evenly on the logarithmic axis. */
    void changeBandCount (int delta);

    /** Sets every band's gate from its level history; does nothing until 60 entries are held. */
    void autoGate();

    /** Paints what changes only with the view's size: the panel, its outline and the frequency grid. */
    void paintStaticLayer (juce::Graphics& g) const;

    /** An owner that keeps its own background as an image can paint the static layer into it, right where the
        view lies; the view then leaves it out of its own paint. */
    void setStaticLayerPaintedByOwner (bool paintedByOwner) noexcept;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton plusButton { "+" };
    juce::TextButton minusButton { "-" };
    juce::TextButton autoGateButton { "Auto Gate" };

    /** Bound by the owner to the auto-gate parameter; while on, the auto gate runs every 3 seconds. */
    juce::ToggleButton autoToggle { "auto" };

private:
    void timerCallback() override;
    void autoToggleStateChanged();

    BandConfig bandConfig = makeDefaultBandConfig();
    Palette palette;
    float spectrumSmoothed[spectrumBandCount] {};
    float bandGatedSmoothed[maxBands] {};
    float bandLevelSmoothed[maxBands] {};
    float spectrumPeak = 0.001f;
    float flash = 0.0f;
    int hoverDivider = -1;
    int dragDivider = -1;
    float gates[maxBands] {};
    int hoverGate = -1;
    int dragGate = -1;
    float levelHistory[maxBands][historyLength] {};
    int historyPos = 0;
    int historyCount = 0;

    bool staticLayerPaintedByOwner = false;
    juce::Path dashes;      // reused by every paint
    juce::Path bandCurve;   // reused by every paint
    CachedText bandNames[maxBands];
    CachedText header;
    CachedText bandCountCaption;

    // What changed since repaintChangedParts last ran, and whether the flash was drawn then.
    bool plotChanged = false;
    bool viewChanged = false;
    bool flashWasShown = false;

    friend struct SpectrumAnalyzerTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzerComponent)
};

} // namespace korvalin
