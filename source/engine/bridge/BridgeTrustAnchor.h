#pragma once

#include <juce_core/juce_core.h>

namespace korvalin
{

/** Name of the environment variable that may name a PEM file to trust in place of the built-in anchor. */
inline constexpr const char* bridgeTrustAnchorVariable = "KORVALIN_BRIDGE_CA_FILE";

/** The PEM text of the certificate authority a bridge's certificate must chain to: the public root of
    Hue bridges, unless the environment variable names another file. A named file that cannot be read
    gives an empty anchor, which every bridge then fails against. */
juce::String getBridgeTrustAnchor();

} // namespace korvalin
