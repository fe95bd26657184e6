#include "processor/files/SafeXmlReading.h"

#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvalin
{

namespace
{
    // The framework writes C0 controls other than tab, line feed and carriage return as character
    // references, which XML 1.0 refuses. Before parsing they become references to private-use characters
    // of the last plane, and attribute values turn those back, so such a band name still reads as written.
    constexpr uint32_t standInBase = 0x10ff00;

    bool isRestrictedControl (uint32_t c) noexcept
    {
        return c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r';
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

    std::string withControlReferencesStoodIn (const char* text, size_t size)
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

                if (digits > 0 && j < size && text[j] == ';' && isRestrictedControl (value))
                {
                    result += "&#x" + juce::String::toHexString (static_cast<int> (standInBase + value)).toStdString() + ";";
                    i = j + 1;
                    continue;
                }
            }

            result += text[i++];
        }

        return result;
    }

    /** An attribute value as text, with the stand-ins of restricted controls (UTF-8 F4 8F BC 81..9F)
        turned back into the controls. */
    juce::String attributeText (const char* value)
    {
        std::string bytes (value);
        size_t out = 0;

        for (size_t in = 0; in < bytes.size(); ++out)
        {
            const auto* b = reinterpret_cast<const unsigned char*> (bytes.data() + in);

            if (in + 3 < bytes.size() && b[0] == 0xf4 && b[1] == 0x8f && b[2] == 0xbc
                && isRestrictedControl (static_cast<uint32_t> (b[3] - 0x80u)) && b[3] >= 0x80)
            {
                bytes[out] = static_cast<char> (b[3] - 0x80);
                in += 4;
            }
            else
            {
                bytes[out] = bytes[in++];
            }
        }

        bytes.resize (out);
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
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

    const auto prepared = withControlReferencesStoodIn (text.toRawUTF8(), size);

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
