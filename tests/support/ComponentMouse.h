#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvalin::test
{

/** A mouse event at a point of a component (its own coordinates), for calling its mouse handlers directly. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1,
                             false);
}

} // namespace korvalin::test
