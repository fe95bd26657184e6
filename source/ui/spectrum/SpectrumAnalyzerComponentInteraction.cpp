/*
 * Turns mouse input, band-count steps and auto-gate passes into edits of the view's own band
 * layout and gates, reports each edit to the owner through a callback and repaints. A press stores
 * which gate or divider was hit, drag steps move that one by its index, and the release forgets
 * it. Gates are tested before dividers, so at most one of the two drag indices is set. The
 * auto-gate timer reads the same drag state and stands back while a gate is held.
 */
#include "ui/spectrum/SpectrumAnalyzerComponent.h"

#include "ui/spectrum/AutoGate.h"
#include "ui/spectrum/BandDividerDrag.h"
#include "ui/spectrum/EvenBandLayout.h"
#include "ui/spectrum/SpectrumAxis.h"

#include <algorithm>
#include <cmath>

namespace korvalin
{

namespace
{
    constexpr float dividerGrabDistance = 7.0f;
    constexpr float dividerZoneMargin = 12.0f;
    constexpr float gateGrabDistance = 6.0f;
    constexpr float gateGrabInset = 4.0f;
    constexpr float gateZoneMargin = 10.0f;
    constexpr int autoGatePeriodMs = 3000;

    bool isInZone (juce::Point<float> point, juce::Rectangle<float> plot, float verticalMargin) noexcept
    {
        return point.x >= plot.getX() && point.x < plot.getRight()
            && point.y >= plot.getY() - verticalMargin && point.y < plot.getBottom() + verticalMargin;
    }
}

int SpectrumAnalyzerComponent::gateHitTest (juce::Point<float> point, juce::Rectangle<float> plot) const noexcept
{
    if (! isInZone (point, plot, gateZoneMargin) || bandConfig.count < 1)
        return -1;

    const auto count = std::min (static_cast<int> (bandConfig.count), maxBands);

    for (int i = 0; i < count; ++i)
    {
        // Gate 0 lies on the plot's bottom edge and 1 on its top: in a plot from y 38 to 238, a
        // gate of 0.5 is at 138 and is grabbed strictly between 132 and 144.
        const auto gateY = plot.getBottom() - plot.getHeight() * gates[i];

        if (point.x >= frequencyToPlotX (bandConfig.bands[i].loHz, plot) + gateGrabInset
            && point.x <= frequencyToPlotX (bandConfig.bands[i].hiHz, plot) - gateGrabInset
            && std::abs (point.y - gateY) < gateGrabDistance)
            return i;
    }

    return -1;
}

int SpectrumAnalyzerComponent::dividerHitTest (juce::Point<float> point, juce::Rectangle<float> plot) const noexcept
{
    if (! isInZone (point, plot, dividerZoneMargin) || bandConfig.count < 2)
        return -1;

    const auto count = std::min (static_cast<int> (bandConfig.count), maxBands);

    // The last band's upper edge ends the layout and divides nothing, hence count - 1. Where two
    // dividers are both in reach, the lower one wins.
    for (int i = 0; i < count - 1; ++i)
        if (std::abs (point.x - frequencyToPlotX (bandConfig.bands[i].hiHz, plot)) < dividerGrabDistance)
            return i;

    return -1;
}

void SpectrumAnalyzerComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto plot = plotArea();
    const auto gate = gateHitTest (event.position, plot);
    const auto divider = gate >= 0 ? -1 : dividerHitTest (event.position, plot);

    if (divider != hoverDivider || gate != hoverGate)
    {
        hoverDivider = divider;
        hoverGate = gate;
        repaint();
    }

    setMouseCursor (gate >= 0      ? juce::MouseCursor::UpDownResizeCursor
                    : divider >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                                   : juce::MouseCursor::NormalCursor);
}

void SpectrumAnalyzerComponent::mouseExit (const juce::MouseEvent&)
{
    // A drag that leaves the view keeps its hover state, since the drag itself goes on.
    if (dragDivider >= 0 || dragGate >= 0)
        return;

    if (hoverDivider >= 0 || hoverGate >= 0)
    {
        hoverDivider = -1;
        hoverGate = -1;
        repaint();
    }
}

void SpectrumAnalyzerComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto plot = plotArea();
    dragGate = gateHitTest (event.position, plot);
    dragDivider = dragGate >= 0 ? -1 : dividerHitTest (event.position, plot);
}

void SpectrumAnalyzerComponent::mouseDrag (const juce::MouseEvent& event)
{
    const auto plot = plotArea();

    // A plot without size has no positions to drag along.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    if (dragGate >= 0)
    {
        const auto gate = gateFromPlotY (event.position.y, plot.getY(), plot.getHeight());
        gates[dragGate] = gate;

        if (onGateChanged)
            onGateChanged (dragGate, gate);

        repaint();
    }
    else if (dragDivider >= 0)
    {
        // The layout may have been replaced under the drag; a divider it no longer has is left alone.
        if (! moveBandDivider (bandConfig, dragDivider, plotXToFrequency (event.position.x, plot)))
            return;

        if (onBandsChanged)
            onBandsChanged (bandConfig);

        repaint();
    }
}

void SpectrumAnalyzerComponent::mouseUp (const juce::MouseEvent&)
{
    dragDivider = -1;
    dragGate = -1;
}

void SpectrumAnalyzerComponent::changeBandCount (int delta)
{
    const auto count = std::clamp (static_cast<int> (bandConfig.count) + delta, 2, maxBands);

    // At a limit, such as 12 bands and +1, the clamp gives the old count back. Returning here
    // keeps dividers moved by hand from being reset to even spacing.
    if (count == bandConfig.count)
        return;

    bandConfig = makeEvenBandLayout (count);

    if (onBandsChanged)
        onBandsChanged (bandConfig);

    repaint();
}

void SpectrumAnalyzerComponent::autoGate()
{
    if (historyCount < autoGateMinimumHistory)
        return;

    const auto count = std::clamp (static_cast<int> (bandConfig.count), 0, maxBands);

    // Gates of bands beyond the count keep their values.
    for (int i = 0; i < count; ++i)
    {
        const auto gate = computeAutoGate (levelHistory[i], historyCount);
        gates[i] = gate;

        if (onGateChanged)
            onGateChanged (i, gate);
    }

    repaint();
}

void SpectrumAnalyzerComponent::autoToggleStateChanged()
{
    // Restarting on every notification also restarts the countdown, as a fresh press would.
    if (autoToggle.getToggleState())
        startTimer (autoGatePeriodMs);
    else
        stopTimer();
}

void SpectrumAnalyzerComponent::timerCallback()
{
    // A pass now would overwrite the gate being held. It is dropped, not postponed: the next one
    // comes a full period later.
    if (dragGate < 0)
        autoGate();
}

} // namespace korvalin
