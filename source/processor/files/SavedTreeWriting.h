#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace korvalin
{

/** The tree's XML element as the state and the presets store it, every attribute value repaired first as
    makeWellFormed repairs saved text. The framework writes each character beyond ASCII as a character
    reference, and a surrogate or a value beyond U+10FFFF (which pasted bytes can decode to) as one that XML
    refuses, so the whole tree would read as damaged; repaired, only those characters read as U+FFFD and
    every other setting reads back as it was. */
std::unique_ptr<juce::XmlElement> createSavedTreeXml (const juce::ValueTree& tree);

/** Whether a file holding this text reads, as the saved tree's readers read a file, as this very element. */
bool readsBackAsSavedTree (const juce::String& text, const juce::XmlElement& element);

} // namespace korvalin
