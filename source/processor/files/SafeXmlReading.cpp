#include "processor/files/SafeXmlReading.h"

#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

namespace
{
    // The framework writes C0 controls other than tab, line feed and carriage return, and the non-characters
    // U+FFFE and U+FFFF, as character references, which XML 1.0 refuses (expat refuses the two non-characters
    // written out as well). Before parsing each becomes a private-use character of the last plane, U+10FF00 +
    // an offset, and attribute values turn those back, so such a band name still reads as written.
    constexpr uint32_t standInBase = 0x10ff00;
    constexpr uint32_t firstNonCharacter = 0xfffe;
    constexpr uint32_t nonCharacterOffset = 0x3e;

    bool isRestrictedControl (uint32_t c) noexcept
    {
        return c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    }

    /** The stand-in's offset for a character that XML refuses and a saved tree may hold, else 0. Controls keep
        their value; the two non-characters take the last two offsets, so every stand-in is F4 8F BC 81..BF. */
    uint32_t standInOffset (uint32_t c) noexcept
    {
        if (isRestrictedControl (c))
            return c;

        if (c == firstNonCharacter || c == firstNonCharacter + 1)
            return c - firstNonCharacter + nonCharacterOffset;

        return 0;
    }

    /** The character a stand-in offset stands for, else 0. */
    uint32_t standsInFor (uint32_t offset) noexcept
    {
        if (isRestrictedControl (offset))
            return offset;

        if (offset == nonCharacterOffset || offset == nonCharacterOffset + 1)
            return offset - nonCharacterOffset + firstNonCharacter;

        return 0;
    }

    int digitValue (char c, bool hex) noexcept
    {
        if (c >= '0' && c <= '9')
            return c - '0';

        if (hex && c >= 'a' && c <= 'f')
            return c - 'a' + 10;

        if (hex && c >= 'A' && c <= 'F')
            return c - 'A' + 10;

        return -1;
    }

    /** The text with every reference to a character of standInOffset, and each of the two non-characters
        written out, replaced by its stand-in. The text is well-formed UTF-8, so the bytes EF BF BE and EF BF BF
        can only be those two characters. */
    std::string withRefusedCharactersStoodIn (const char* text, size_t size)
    {
        std::string result;
        result.reserve (size);

        for (size_t i = 0; i < size;)
        {
            if (text[i] == '&' && i + 1 < size && text[i + 1] == '#')
            {
                size_t j = i + 2;
                const bool hex = j < size && text[j] == 'x';
                j += hex ? 1 : 0;

                uint32_t value = 0;
                size_t digits = 0;

                for (; j < size && digits < 8 && digitValue (text[j], hex) >= 0; ++j, ++digits)
                    value = value * (hex ? 16u : 10u) + static_cast<uint32_t> (digitValue (text[j], hex));

                if (digits > 0 && j < size && text[j] == ';' && standInOffset (value) != 0)
                {
                    result += "&#x" + juce::String::toHexString (static_cast<int> (standInBase + standInOffset (value))).toStdString() + ";";
                    i = j + 1;
                    continue;
                }
            }

            const auto* b = reinterpret_cast<const unsigned char*> (text + i);

            if (i + 2 < size && b[0] == 0xef && b[1] == 0xbf && (b[2] == 0xbe || b[2] == 0xbf))
            {
                const auto offset = standInOffset (firstNonCharacter + (b[2] - 0xbeu));
                result += "\xf4\x8f\xbc";
                result += static_cast<char> (0x80 + offset);
                i += 3;
                continue;
            }

            result += text[i++];
        }

        return result;
    }

    /** An attribute value as text, with the stand-ins (UTF-8 F4 8F BC 81..BF) turned back into the characters
        they stand for. */
    juce::String attributeText (const char* value)
    {
        std::string text;

        for (const auto* b = reinterpret_cast<const unsigned char*> (value); *b != 0;)
        {
            const auto character = b[0] == 0xf4 && b[1] == 0x8f && b[2] == 0xbc && b[3] >= 0x80 && b[3] <= 0xbf
                                 ? standsInFor (b[3] - 0x80u) : 0;

            if (character == 0)
            {
                text += static_cast<char> (*b++);
                continue;
            }

            text += juce::String::charToString (static_cast<juce::juce_wchar> (character)).toStdString();
            b += 4;
        }

        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    /** Builds the element tree from expat's callbacks, and stops the parser at the first limit passed, the
        first document type declaration (the one way a small document grows a large tree) or the first
        processing instruction: no saved tree holds either, and the framework's reader looped on the latter. */
    class TreeBuilder
    {
    public:
        explicit TreeBuilder (XML_Parser parserToStop) : parser (parserToStop) {}

        static void XMLCALL startElement (void* user, const XML_Char* name, const XML_Char** attributes)
        {
            static_cast<TreeBuilder*> (user)->open (name, attributes);
        }

        static void XMLCALL endElement (void* user, const XML_Char*)
        {
            static_cast<TreeBuilder*> (user)->close();
        }

        static void XMLCALL startDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<TreeBuilder*> (user)->refuse();
        }

        static void XMLCALL processingInstruction (void* user, const XML_Char*, const XML_Char*)
        {
            static_cast<TreeBuilder*> (user)->refuse();
        }

        std::unique_ptr<juce::XmlElement> takeRoot()
        {
            return refused ? nullptr : std::move (root);
        }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        void open (const char* name, const char** attributes)
        {
            if (refused)
                return;

            if (static_cast<int> (stack.size()) >= SavedTreeLimits::maxDepth || ++elementCount > SavedTreeLimits::maxElements)
            {
                refuse();
                return;
            }

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            int attributeCount = 0;

            for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
            {
                if (++attributeCount > SavedTreeLimits::maxAttributes)
                {
                    refuse();
                    return;
                }

                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attribute[0])), attributeText (attribute[1]));
            }

            stack.push_back ({ std::move (element), {} });
        }

        void close()
        {
            if (refused || stack.empty())
                return;

            auto closing = std::move (stack.back());
            stack.pop_back();

            // Prepending from the last child keeps the order without walking the child list for each one.
            for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
                closing.element->prependChildElement (child->release());

            if (stack.empty())
                root = std::move (closing.element);
            else
                stack.back().children.push_back (std::move (closing.element));
        }

        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        XML_Parser parser;
        std::vector<OpenElement> stack;
        std::unique_ptr<juce::XmlElement> root;
        int elementCount = 0;
        bool refused = false;
    };

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };
}

std::unique_ptr<juce::XmlElement> readSavedTreeXml (const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();

    if (size == 0 || size > SavedTreeLimits::maxBytes)
        return {};

    const auto prepared = withRefusedCharactersStoodIn (text.toRawUTF8(), size);

    // The encoding named here overrides the document's own declaration: the text is UTF-8 by now.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    TreeBuilder builder (parser.get());
    XML_SetUserData (parser.get(), &builder);
    XML_SetElementHandler (parser.get(), TreeBuilder::startElement, TreeBuilder::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), TreeBuilder::startDoctype);
    XML_SetProcessingInstructionHandler (parser.get(), TreeBuilder::processingInstruction);

    if (XML_Parse (parser.get(), prepared.data(), static_cast<int> (prepared.size()), XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}

} // namespace korvalin
