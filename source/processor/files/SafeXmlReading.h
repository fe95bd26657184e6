#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace korvalin
{

/** Bounds of a saved tree from outside (a host's state, a preset file). A real tree is a few kilobytes,
    two levels deep, with 55 elements of at most three attributes; anything beyond these counts as damaged. */
namespace SavedTreeLimits
{
    constexpr size_t maxBytes = 1 << 20;
    constexpr int maxDepth = 32;
    constexpr int maxElements = 10000;
    constexpr int maxAttributes = 64;
}

/** The element tree of an XML document read by expat within SavedTreeLimits; null when the text is not
    well-formed XML, holds a document type declaration or a processing instruction (the XML declaration is
    neither), or passes a limit. Element names and attributes
    come through as written (entities and character references resolved, as the framework's reader does);
    text between elements carries nothing in a saved tree and is not kept. */
std::unique_ptr<juce::XmlElement> readSavedTreeXml (const juce::String& text);

} // namespace korvalin
