#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** The longest version text the update notice shows, in characters. */
inline constexpr int maxShowableVersionLength = 40;

/** True when a version text can show as one short line: at most maxShowableVersionLength characters and
    none that breaks a line, controls the terminal or turns the direction of the text (C0 and C1 controls,
    DEL, the line and paragraph separators, the bidirectional marks, embeddings, overrides and isolates). */
bool isShowableVersion (const juce::String& version);

} // namespace korvalin
