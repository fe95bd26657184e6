#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvalin
{

/** Selects one of the three embedded Space Grotesk faces. */
enum FontWeight
{
    Regular = 0,
    Medium = 1,
    Bold = 2
};

/** The embedded face for a weight: Bold for 2 and above, Medium for 1, Regular for 0 and below. The first
    call creates all three faces (Regular, Medium, Bold); they live until the program or module unloads.
    Callable from any thread. */
juce::Typeface::Ptr getEmbeddedTypeface (int weight);

/** A font of the embedded family at a height in the framework's font-height units (not points). */
juce::Font makeFont (float height, int weight);

} // namespace korvalin
