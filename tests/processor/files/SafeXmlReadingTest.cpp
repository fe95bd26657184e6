/*
 * Checks the reader of saved XML trees from both sides: accepted texts must give the same value
 * tree as JUCE's own parser, and texts past a limit or outside the accepted form must give null.
 * The accepted texts start from the processor's real parameter state and go on to hand-written
 * forms. The limit cases are built from the limit constants, so they follow when those change.
 */
#include "processor/KorvalinSyncProcessor.h"
#include "processor/files/SafeXmlReading.h"
#include "records/text/BandConfigText.h"
#include "support/ScopedUserHome.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

/** The saved tree the text stands for, as the parameters would take it (text between elements has no place
    in it), in one comparable form. */
juce::String treeOf (const juce::XmlElement* xml)
{
    // A null element becomes a text no tree can print, so a refused input shows as a readable
    // mismatch and is not dereferenced.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml).toXmlString() : juce::String ("(none)");
}

juce::String nested (int depth)
{
    // nested (2) gives <a><a></a></a>. Callers wrap the result in a root element, so the whole
    // text is one level deeper than the argument.
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

TEST (SafeXmlReading, ValidTreesReadAsTheFrameworkReaderReadsThem)
{
    test::ScopedUserHome userHome;
    KorvalinSyncProcessor processor;
    auto layout = makeDefaultBandConfig();
    // The name is 13 bytes long, which fits in the 15 a band name keeps, so none of the awkward
    // characters is cut off before the XML is made.
    setBandName (layout.bands[0], juce::String::fromUTF8 ("K\xc3\xa4s&\"<\t\x01\x1f\xef\xbf\xbf"));
    processor.setBandConfig (layout);
    const auto tree = processor.parameters.copyState().createXml();
    ASSERT_NE (tree, nullptr);

    const juce::String texts[] {
        // What the state and a preset file hold.
        tree->toString (juce::XmlElement::TextFormat().singleLine()),
        tree->toString(),
        tree->toString().replace ("\r\n", "\n"),
        // What hands may have written.
        "<params a='1' b=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#10;&#13;&#9;\"/>",
        juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<PARAMS x=\"\xc3\xa9\"><!-- note -->"
                                "<PARAM id=\"a\" value=\"1\">text<![CDATA[<b>]]></PARAM>\n  <PARAM id=\"b\" value=\" 2 \"/></PARAMS>\n"),
        "<PARAMS>" + nested (SavedTreeLimits::maxDepth - 1) + "</PARAMS>",
        // The two non-characters, which the framework writes as references and its reader takes.
        "<PARAMS a=\"&#65534;&#65535;&#xfffe;&#xFFFF;\"><PARAM id=\"&#65535;\"/></PARAMS>",
        juce::String::fromUTF8 ("<PARAMS a=\"\xef\xbf\xbe\xef\xbf\xbf\"/>"),
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 200));
        const auto expected = juce::parseXML (text);
        // Needed before the comparison: two null results would both print as "(none)" and pass as
        // equal.
        ASSERT_NE (expected, nullptr);
        const auto read = readSavedTreeXml (text);
        EXPECT_EQ (treeOf (read.get()), treeOf (expected.get()));
    }

    // The band name with its controls comes back byte for byte.
    const auto read = readSavedTreeXml (tree->toString());
    ASSERT_NE (read, nullptr);
    // Compared with the source text, not with the other parser, so a change that both readers made
    // alike would still show.
    EXPECT_EQ (read->getStringAttribute ("bandConfig"), bandConfigToString (layout));
}

TEST (SafeXmlReading, EachLimitTakesTheLastValueWithinAndRefusesTheFirstBeyond)
{
    juce::String wideElement ("<PARAMS");
    // The names a0, a1 and so on differ because a repeated attribute is refused for its own
    // reason, which would hide the limit.
    for (int i = 0; i < SavedTreeLimits::maxAttributes; ++i)
        wideElement << " a" << i << "=\"" << i << "\"";

    juce::String manyElements ("<PARAMS>");
    // The root counts as an element too, so one child fewer than the limit fills it exactly.
    manyElements << juce::String::repeatedString ("<PARAM/>", SavedTreeLimits::maxElements - 1);

    struct Case
    {
        const char* limit;
        juce::String within, beyond;
    };

    // Each pair differs by one unit. For bytes, "<PARAMS/>" is 9 long, so padding with maxBytes -
    // 9 spaces lands on the limit and one more space passes it.
    const Case cases[] {
        { "depth", "<PARAMS>" + nested (SavedTreeLimits::maxDepth - 1) + "</PARAMS>", "<PARAMS>" + nested (SavedTreeLimits::maxDepth) + "</PARAMS>" },
        { "elements", manyElements + "</PARAMS>", manyElements + "<PARAM/></PARAMS>" },
        { "attributes", wideElement + "/>", wideElement + " z=\"\"/>" },
        { "bytes", "<PARAMS/>" + juce::String::repeatedString (" ", static_cast<int> (SavedTreeLimits::maxBytes) - 9),
                   "<PARAMS/>" + juce::String::repeatedString (" ", static_cast<int> (SavedTreeLimits::maxBytes) - 8) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        EXPECT_NE (readSavedTreeXml (c.within), nullptr);
        EXPECT_EQ (readSavedTreeXml (c.beyond), nullptr);
    }
}

TEST (SafeXmlReading, RefusesWhatIsNotOneWellFormedElementTree)
{
    // The reader is strict about text that a lenient parser might let through: a second root, a
    // processing instruction inside the tree and a DOCTYPE, even a bare one. &#x110000; is one
    // past the last Unicode code point.
    const char* const refused[] {
        "", "just text", "<PARAMS>", "<PARAMS></params>", "<PARAMS a=\"1\" a=\"2\"/>", "<PARAMS a=1/>",
        "<PARAMS/><PARAMS/>", "<PARAMS>&unknown;</PARAMS>", "<PARAMS a=\"&#0;\"/>", "<PARAMS a=\"&#x110000;\"/>",
        "<PARAMS a=\"<\"/>", "<PARAMS><?pi data?></PARAMS>", "<!DOCTYPE PARAMS><PARAMS/>",
        "<!DOCTYPE PARAMS SYSTEM \"file:///etc/passwd\"><PARAMS>&x;</PARAMS>",
    };

    for (const auto* text : refused)
        EXPECT_EQ (readSavedTreeXml (text), nullptr) << text;
}

} // namespace
} // namespace korvalin
