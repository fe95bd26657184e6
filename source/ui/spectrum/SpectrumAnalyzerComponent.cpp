/*
 * Draws the live spectrum with its bands, dividers, levels and gates, and decides how much of it
 * to repaint. pushFrame eases each analysis frame into the smoothed values, stores the levels in a
 * ring of history and notes whether anything moved. The setters take over gates, layout and
 * palette and mark the whole view as changed when they differ. repaintChangedParts turns these
 * marks into a full repaint, a repaint of the plot or none, and clears them, so it belongs after
 * the frame and the setters of a refresh. paint draws from the state they leave.
 */
#include "ui/spectrum/SpectrumAnalyzerComponent.h"

#include "ui/look/BandSwatch.h"
#include "ui/look/BrandColours.h"
#include "ui/look/EmbeddedFonts.h"
#include "ui/spectrum/SpectrumAxis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvalin
{

namespace
{
    // The rates are the share of the remaining distance covered per frame: a level rising from 0
    // towards 1 reaches 0.55, then 0.7975, while a band falling from 1 towards 0 only gets to 0.88
    // in its first frame.
    constexpr float riseRate = 0.55f;
    constexpr float spectrumFallRate = 0.18f;
    constexpr float bandFallRate = 0.12f;
    constexpr float peakDecay = 0.995f;
    constexpr float flashStep = 0.1f;

    // Values from a damaged analysis (NaN after bad input audio) would otherwise stay in the smoothing for good
    // and break the sort of the level history.
    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }

    /** True when the stored value moved. */
    bool followLevel (float& stored, float target, float fallRate) noexcept
    {
        const auto before = stored;
        stored += (target - stored) * (target > stored ? riseRate : fallRate);
        // The exact comparison is intended: once a step is too small to change the float, the
        // value counts as still and the plot is no longer repainted for it.
        return stored != before;
    }

    // The flash fades in steps of 0.1, which floats do not hold exactly, so a tiny remainder has
    // to count as no flash.
    constexpr float flashShownAbove = 0.001f;

    // Everything that moves with the frames lies in the plot, give or take the stroke of the curve (its mitred
    // corners reach 3 line widths out), the level lines' glow and the gate handles.
    constexpr int liveMargin = 5;

    /** The colour with its alpha byte set from a fraction, rounded to nearest, ties to even. */
    juce::Colour withAlphaFraction (juce::Colour colour, float alpha) noexcept
    {
        // Clamped before the cast, because converting a float outside the byte's range is
        // undefined.
        const auto byte = std::clamp (std::nearbyint (alpha * 255.0f), 0.0f, 255.0f);
        return colour.withAlpha (static_cast<juce::uint8> (byte));
    }

    juce::Colour brightenedForGradient (juce::Colour colour) noexcept
    {
        const auto brighten = [] (juce::uint8 v)
        {
            // Shrinks the distance to 255 by 1.4, so 0 becomes 72 (from 72.86) and 255 stays 255.
            return static_cast<juce::uint8> (255.0f - static_cast<float> (255 - v) / 1.4f);
        };

        return juce::Colour (brighten (colour.getRed()), brighten (colour.getGreen()), brighten (colour.getBlue()),
                             colour.getAlpha());
    }

    int truncated (float value) noexcept
    {
        return static_cast<int> (value);
    }

    juce::String dividerLabel (float hiHz)
    {
        // 1500 Hz reads "1.50 kHz"; below 1000 the fraction is cut off, so 999.6 Hz reads "999
        // Hz".
        if (hiHz >= 1000.0f)
            return juce::String (hiHz / 1000.0f, 2) + " kHz";

        return juce::String (truncated (hiHz)) + " Hz";
    }

    struct GridLine
    {
        float frequencyHz;
        const char* label;
    };

    constexpr GridLine gridLines[] { { 50.0f, "50" },  { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                     { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };

    // The right end of the row of controls at the top right.
    int controlRowRight (int width) noexcept
    {
        return std::max (width - 12, 12);
    }

    const juce::Colour white { 0xffffffffu };
    const juce::Colour cyan { BrandColours::cyan };

    constexpr const char* autoGateTooltip =
        "Sets every band's gate from the last few seconds of music, placing each one just under that band's peaks "
        "so the light fires on the hits instead of riding the steady content. Let the track play a few seconds "
        "first, then press it. Drag any gate line afterwards to taste.";

    constexpr const char* autoToggleTooltip =
        "Keep re-gating on its own, every 3 seconds, so the gates follow the track as it changes instead of "
        "needing a press. Manual gate drags are kept until the next pass overwrites them.";
}

SpectrumAnalyzerComponent::SpectrumAnalyzerComponent()
{
    for (auto* button : { &plusButton, &minusButton, &autoGateButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (BrandColours::panel));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (BrandColours::dimText));
        addAndMakeVisible (*button);
    }

    // Must follow the loop, which has just given this button the dimmed text colour of the other
    // two.
    autoGateButton.setColour (juce::TextButton::textColourOffId, juce::Colour (BrandColours::green));
    autoGateButton.setTooltip (autoGateTooltip);

    autoToggle.setColour (juce::ToggleButton::textColourId, juce::Colour (BrandColours::dimText));
    autoToggle.setColour (juce::ToggleButton::tickColourId, juce::Colour (BrandColours::green));
    autoToggle.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (BrandColours::dimText));
    autoToggle.setTooltip (autoToggleTooltip);
    addAndMakeVisible (autoToggle);

    plusButton.onClick = [this] { changeBandCount (+1); };
    minusButton.onClick = [this] { changeBandCount (-1); };
    autoGateButton.onClick = [this] { autoGate(); };
    // JUCE calls onStateChange for hovering and pressing as well as for toggling, so the handler
    // runs more often than the toggle changes.
    autoToggle.onStateChange = [this] { autoToggleStateChanged(); };
}

SpectrumAnalyzerComponent::~SpectrumAnalyzerComponent()
{
    // Stopped first, so that no timer callback can find members already destroyed.
    stopTimer();
}

void SpectrumAnalyzerComponent::pushFrame (const AnalysisFrame& frame) noexcept
{
    // The small floor keeps spectrumPeak above zero, so the division below also works for a silent
    // frame.
    float peak = 0.00001f;
    float logSpectrum[spectrumBandCount];

    for (int j = 0; j < spectrumBandCount; ++j)
    {
        logSpectrum[j] = std::log1p (finiteOrZero (frame.spectrum[j]));
        peak = std::max (peak, logSpectrum[j]);
    }

    // A louder frame raises the scale at once; otherwise it sinks by 0.5 % per frame, halving in
    // about 138 frames. Quiet passages thus grow back to full height slowly instead of jumping.
    spectrumPeak = std::max (peak, spectrumPeak * peakDecay);

    bool moved = false;

    for (int j = 0; j < spectrumBandCount; ++j)
    {
        const auto v = std::clamp (logSpectrum[j] / spectrumPeak, 0.0f, 1.0f);
        // The second finite check is needed because log1p of a value below -1 is NaN, and NaN
        // passes through std::clamp. The |= always calls followLevel, whereas a short-circuiting
        // || would stop the smoothing after the first value that moved.
        moved |= followLevel (spectrumSmoothed[j], finiteOrZero (v), spectrumFallRate);
    }

    // Runs over the full array, not just the frame's bands: a band the frame no longer has is led
    // towards 0 and gets 0 in its history, so nothing old is left behind if it returns.
    for (int k = 0; k < maxBands; ++k)
    {
        const auto inFrame = k < frame.bandCount;
        const auto gated = inFrame ? std::clamp (finiteOrZero (frame.bands[k].gated), 0.0f, 1.0f) : 0.0f;
        const auto level = inFrame ? std::clamp (finiteOrZero (frame.bands[k].level), 0.0f, 1.0f) : 0.0f;

        moved |= followLevel (bandGatedSmoothed[k], gated, bandFallRate);
        moved |= followLevel (bandLevelSmoothed[k], level, bandFallRate);
        // The history takes the level before smoothing, so short peaks keep their full height. All
        // bands write to the same position, which moves on only after the loop.
        levelHistory[k][historyPos] = level;
    }

    // Added to the earlier mark rather than replacing it, since several frames may arrive before
    // repaintChangedParts clears it.
    plotChanged = plotChanged || moved;

    flash = frame.transient ? 1.0f : std::max (flash - flashStep, 0.0f);

    // The position wraps round and overwrites the oldest entry, while the count stops at
    // historyLength once the ring is full.
    historyPos = (historyPos + 1) % historyLength;
    historyCount = std::min (historyCount + 1, historyLength);
}

void SpectrumAnalyzerComponent::repaintChangedParts()
{
    const auto flashShown = flash > flashShownAbove;

    // flashWasShown asks for one more full repaint after the flash has ended, which wipes its last
    // trace from the area outside the plot. The smaller repaint is widened by liveMargin and
    // rounded outwards to whole pixels.
    if (viewChanged || flashShown || flashWasShown)
        repaint();
    else if (plotChanged)
        repaint (plotArea().expanded (static_cast<float> (liveMargin)).getSmallestIntegerContainer());

    viewChanged = false;
    plotChanged = false;
    flashWasShown = flashShown;
}

void SpectrumAnalyzerComponent::setGates (const float (&newGates)[maxBands]) noexcept
{
    for (int i = 0; i < maxBands; ++i)
    {
        // The gate being dragged keeps the value held here, or an incoming older value would pull
        // it away from the mouse.
        if (i != dragGate && gates[i] != newGates[i])
        {
            gates[i] = newGates[i];
            viewChanged = true;
        }
    }
}

void SpectrumAnalyzerComponent::setBandConfig (const BandConfig& newConfig) noexcept
{
    // Comparing bytes covers every field at once. It can report a difference between equal values,
    // such as 0 and -0, which costs no more than an extra repaint.
    viewChanged = viewChanged || std::memcmp (&bandConfig, &newConfig, sizeof (BandConfig)) != 0;
    bandConfig = newConfig;
}

void SpectrumAnalyzerComponent::setPalette (const Palette& newPalette) noexcept
{
    viewChanged = viewChanged || std::memcmp (&palette, &newPalette, sizeof (Palette)) != 0;
    palette = newPalette;
}

juce::Colour SpectrumAnalyzerComponent::bandColour (int band) const noexcept
{
    // A layout with a count of zero is treated as having one band, so the palette lookup is not
    // asked for a colour out of none.
    return juce::Colour (getBandArgb (palette, band, std::max (static_cast<int> (bandConfig.count), 1)));
}

juce::Rectangle<float> SpectrumAnalyzerComponent::plotArea() const noexcept
{
    return getSpectrumPlotArea (getWidth(), getHeight());
}

float SpectrumAnalyzerComponent::frequencyToX (float frequencyHz, juce::Rectangle<float> plot) noexcept
{
    return frequencyToPlotX (frequencyHz, plot);
}

float SpectrumAnalyzerComponent::xToFrequency (float x, juce::Rectangle<float> plot) noexcept
{
    return plotXToFrequency (x, plot);
}

juce::Rectangle<int> SpectrumAnalyzerComponent::bandCountCaptionArea() const noexcept
{
    // Right-aligned with the "+" button, between the control row (y 8..26) and the plot (from y 38).
    return { controlRowRight (getWidth()) - 62, 26, 60, 12 };
}

void SpectrumAnalyzerComponent::resized()
{
    // The controls are placed back from the right edge. A width of 800 gives right = 788, with
    // plus at 762 to 786, minus at 736 to 760, the gate button at 658 to 732 and the toggle at 598
    // to 654.
    const auto right = controlRowRight (getWidth());
    plusButton.setBounds (right - 26, 8, 24, 18);
    minusButton.setBounds (right - 52, 8, 24, 18);
    autoGateButton.setBounds (right - 130, 8, 74, 18);
    autoToggle.setBounds (right - 190, 8, 56, 18);
}

void SpectrumAnalyzerComponent::setStaticLayerPaintedByOwner (bool paintedByOwner) noexcept
{
    // With the flag set, paint leaves the background and grid out, so the owner has to draw them
    // through paintStaticLayer beneath this component. Setting it does not ask for a repaint.
    staticLayerPaintedByOwner = paintedByOwner;
}

// Depends on the component's size alone, not on frames, layout or palette, so a stored picture of
// it holds until the size changes.
void SpectrumAnalyzerComponent::paintStaticLayer (juce::Graphics& g) const
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto plot = plotArea();

    // Background and outline.
    g.setColour (withAlphaFraction (juce::Colour (BrandColours::panel), 0.55f));
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 16.0f);
    g.setColour (withAlphaFraction (white, 0.06f));
    // The half pixel inset keeps the one pixel stroke wholly inside the bounds; the lower limit of
    // 0 covers a component that has no size yet.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), 16.0f, 1.0f);

    // Frequency grid.
    g.setFont (makeFont (9.0f, Regular));

    for (const auto& line : gridLines)
    {
        const auto gx = truncated (frequencyToPlotX (line.frequencyHz, plot));

        if (plot.getHeight() > 0.0f)
        {
            g.setColour (withAlphaFraction (white, 0.05f));
            g.fillRect (juce::Rectangle<float> (static_cast<float> (gx), plot.getY(), 1.0f, plot.getHeight()));
        }

        g.setColour (withAlphaFraction (white, 0.5f));
        // The 32 pixel box starts 16 to the left of the line, which centres the label beneath it.
        g.drawText (line.label, gx - 16, truncated (plot.getBottom()) + 3, 32, 12, juce::Justification::centred, false);
    }
}

void SpectrumAnalyzerComponent::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto plot = plotArea();
    const auto top = plot.getY();
    const auto h = plot.getHeight();
    const auto bottom = plot.getBottom();
    // Limited to the size of the arrays indexed below, and at least 1, so an empty layout still
    // draws its first entry.
    const auto n = std::clamp (static_cast<int> (bandConfig.count), 1, maxBands);
    juce::Colour colours[maxBands];

    for (int i = 0; i < n; ++i)
        colours[i] = bandColour (i);

    const auto xOf = [&plot] (float hz) { return frequencyToPlotX (hz, plot); };

    if (! staticLayerPaintedByOwner)
        paintStaticLayer (g);

    // The curve's corners, from the plot's bottom left along the spectrum to its bottom right.
    juce::Point<float> corners[spectrumBandCount + 2];
    constexpr int lastCorner = spectrumBandCount + 1;
    corners[0] = { plot.getX(), bottom };

    for (int j = 0; j < spectrumBandCount; ++j)
    {
        // The added half takes the middle of each slot on the logarithmic axis rather than its
        // edge; halfway along, the exponent 0.5 gives about 632 Hz.
        const auto centreHz = 20.0f * std::pow (1000.0f, (static_cast<float> (j) + 0.5f) / static_cast<float> (spectrumBandCount));
        corners[j + 1] = { xOf (centreHz), bottom - h * spectrumSmoothed[j] };
    }

    corners[lastCorner] = { plot.getRight(), bottom };

    // Each band is filled with the stretch of the curve that crosses it, closed along the plot's bottom a
    // corner beyond each side of the band, which cuts it to the same shape as the whole curve would be.
    for (int i = 0; i < n; ++i)
    {
        const auto xl = xOf (bandConfig.bands[i].loHz);
        const auto xh = xOf (bandConfig.bands[i].hiHz);
        const auto& colour = colours[i];
        const auto gated = bandGatedSmoothed[i];
        // The + 1 leaves a band narrower than one pixel with a column to draw in, where truncation
        // alone would give it a width of 0.
        const juce::Rectangle<int> band (truncated (xl), truncated (top), truncated (xh - xl) + 1, truncated (h) + 1);

        int first = 0;
        int last = lastCorner;

        // For a band starting at pixel 100 and corners at 90, 98 and 103, first stops at 98,
        // because 103 is not below 99. That keeps the segment crossing the band's left edge.
        while (first < lastCorner && corners[first + 1].x < static_cast<float> (band.getX() - 1))
            ++first;

        while (last > first && corners[last - 1].x > static_cast<float> (band.getRight() + 1))
            --last;

        bandCurve.clear();
        bandCurve.startNewSubPath (corners[first]);

        for (int k = first + 1; k <= last; ++k)
            bandCurve.lineTo (corners[k]);

        bandCurve.lineTo (corners[last].x, bottom);
        bandCurve.lineTo (corners[first].x, bottom);
        bandCurve.closeSubPath();

        // Restored at the end of each pass. Otherwise the clip regions would intersect, and the
        // next band would have almost nothing left to draw in.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        // Both ends share xl, so the gradient runs straight up. The gated level lifts the opacity
        // from 0.2 to 0.65 at the bottom and from 0.55 to 0.85 at the top.
        g.setGradientFill (juce::ColourGradient (withAlphaFraction (colour, 0.2f + 0.45f * gated), xl, bottom,
                                                 withAlphaFraction (brightenedForGradient (colour), 0.55f + 0.3f * gated),
                                                 xl, top, false));
        g.fillPath (bandCurve);
    }

    // The outline is the whole curve, stroked once.
    juce::Path curve;
    // A path stores three values for each line element, so this reserves room for all the corners
    // and the closing mark in one go.
    curve.preallocateSpace (3 * (lastCorner + 2));
    curve.startNewSubPath (corners[0]);

    for (int k = 1; k <= lastCorner; ++k)
        curve.lineTo (corners[k]);

    curve.closeSubPath();

    g.setColour (withAlphaFraction (white, 0.55f));
    g.strokePath (curve, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Dividers between neighbouring bands.
    for (int i = 0; i < n - 1; ++i)
    {
        const auto x = xOf (bandConfig.bands[i].hiHz);
        const auto active = i == dragDivider || i == hoverDivider;

        g.setColour (active ? cyan : withAlphaFraction (white, 0.3f));
        g.drawLine (x, top, x, bottom, active ? 2.0f : 1.0f);

        g.setColour (active ? cyan : withAlphaFraction (white, 0.5f));
        // The y range of 33 to 43 centres the handle on the plot's top edge at 38.
        g.fillEllipse (x - 5.0f, 33.0f, 10.0f, 10.0f);

        if (active)
        {
            g.setColour (cyan);
            g.setFont (makeFont (10.0f, Bold));
            g.drawText (dividerLabel (bandConfig.bands[i].hiHz), truncated (x) - 40, 18, 80, 14,
                        juce::Justification::centred, false);
        }
    }

    // Live level lines.
    for (int i = 0; i < n; ++i)
    {
        const auto xl = xOf (bandConfig.bands[i].loHz);
        const auto xh = xOf (bandConfig.bands[i].hiHz);
        const auto y = bottom - h * bandLevelSmoothed[i];
        const auto& colour = colours[i];

        g.setColour (withAlphaFraction (colour, 0.95f));
        g.drawLine (xl + 2.0f, y, xh - 2.0f, y, 2.0f);
        g.setColour (withAlphaFraction (colour, 0.25f));
        // A wider, fainter line just below the first gives the level its glow.
        g.drawLine (xl + 2.0f, y + 2.0f, xh - 2.0f, y + 2.0f, 3.0f);
    }

    // Dashed gate lines with their handles.
    for (int i = 0; i < n; ++i)
    {
        const auto xl = xOf (bandConfig.bands[i].loHz);
        const auto xh = xOf (bandConfig.bands[i].hiHz);
        const auto gy = bottom - h * gates[i];
        const auto& colour = colours[i];
        const auto active = i == dragGate || i == hoverGate;

        // A gate at or below 0.01 is drawn fainter, which sets it apart from one that holds
        // something back.
        g.setColour (active ? colour : withAlphaFraction (colour, gates[i] > 0.01f ? 0.55f : 0.22f));

        const auto thickness = active ? 1.8f : 1.1f;
        const auto lineEnd = xh - 3.0f;

        // The dashes never share a pixel, so one fill of them all draws what a line per dash would.
        dashes.clear();

        // Dashes of 4 pixels with gaps of 3, the last cut at lineEnd: a band from 100 to 120 gets
        // 103 to 107 and 110 to 114. A band of 6 pixels or less gets none.
        for (auto dashStart = xl + 3.0f; dashStart < lineEnd; dashStart += 7.0f)
            dashes.addLineSegment ({ dashStart, gy, std::min (dashStart + 4.0f, lineEnd), gy }, thickness);

        g.fillPath (dashes);

        const auto cx = (xl + xh) / 2.0f;
        const juce::Rectangle<float> handle (cx - 4.5f, gy - 4.5f, 9.0f, 9.0f);
        g.setColour (active ? colour : withAlphaFraction (colour, 0.75f));
        g.fillRoundedRectangle (handle, 2.5f);
        g.setColour (withAlphaFraction (juce::Colours::black, 0.4f));
        g.drawRoundedRectangle (handle, 2.5f, 0.8f);

        if (active)
        {
            g.setColour (colour);
            g.setFont (makeFont (10.0f, Bold));
            g.drawText ("gate " + juce::String (truncated (gates[i] * 100.0f)) + "%", truncated (cx) - 34,
                        truncated (gy) - 18, 68, 13, juce::Justification::centred, false);
        }
    }

    // Band names.
    for (int i = 0; i < n; ++i)
    {
        const auto xl = xOf (bandConfig.bands[i].loHz);
        const auto xh = xOf (bandConfig.bands[i].hiHz);
        bandNames[i].draw (g, getBandName (bandConfig.bands[i]), 9.5f, Bold, withAlphaFraction (colours[i], 0.9f),
                           { truncated (xl), 41, truncated (xh - xl), 12 }, juce::Justification::centred);
    }

    // Header, skipped when a repaint of the plot alone does not reach it.
    const auto headerColour = withAlphaFraction (white, 0.55f);
    header.draw (g, "drag dividers = ranges  |  dashed line = brightness gate  |  solid line = live level", 9.0f,
                 Regular, headerColour, { 16, 8, 420, 12 }, juce::Justification::centredLeft);
    bandCountCaption.draw (g, juce::String (n) + " bands", 9.0f, Regular, headerColour, bandCountCaptionArea(),
                           juce::Justification::centredRight);

    // Transient flash.
    if (flash > flashShownAbove)
    {
        // Drawn last, so it lies over everything else, at an opacity of no more than 0.1.
        g.setColour (withAlphaFraction (white, flash * 0.1f));
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, 16.0f);
    }
}

} // namespace korvalin
