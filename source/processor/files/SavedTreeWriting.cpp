/*
 * Turns a value tree into XML with repaired attribute values, and checks written text by sending
 * it through the readers' own decoding and parsing. The repair changes the finished element in
 * place.
 */
#include "processor/files/SavedTreeWriting.h"
#include "processor/files/SafeXmlReading.h"
#include "records/text/Utf8Text.h"

#include <cstring>

namespace korvalin
{

namespace
{
    void repairAttributeValues (juce::XmlElement& element)
    {
        // Setting an attribute that already exists replaces its value, so the count and the
        // indices hold during the loop.
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto value = element.getAttributeValue (i);
            const auto repaired = makeWellFormed (value);

            // Compared as bytes: a surrogate and U+FFFD are different text, but every well-formed value stays.
            if (std::strcmp (repaired.toRawUTF8(), value.toRawUTF8()) != 0)
                element.setAttribute (element.getAttributeName (i), repaired);
        }

        for (auto* child : element.getChildIterator())
            repairAttributeValues (*child);
    }
}

std::unique_ptr<juce::XmlElement> createSavedTreeXml (const juce::ValueTree& tree)
{
    auto xml = tree.createXml();

    // An invalid tree can give no element; the null then goes to the caller.
    if (xml != nullptr)
        repairAttributeValues (*xml);

    return xml;
}

bool readsBackAsSavedTree (const juce::String& text, const juce::XmlElement& element)
{
    // Text beyond maxBytes decodes to empty text. The false makes attribute order count in the
    // comparison.
    const auto read = readSavedTreeXml (textFromFileBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), SavedTreeLimits::maxBytes));
    return read != nullptr && read->isEquivalentTo (&element, false);
}

} // namespace korvalin
