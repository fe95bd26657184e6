/*
 * Builds damaging inputs for the readers of saved trees and bridge files. Each entry pairs a
 * description with the raw bytes, and the large ones are generated by repetition instead of being
 * stored. A saved tree can also be wrapped as binary state, so that the same text reaches the
 * reader by the host's route.
 */
#include "HostileFiles.h"

#include <string>

namespace korvalin::test
{

namespace
{
    HostileFile make (const char* fault, const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the content ends exactly where the
        // text does. The unfinished inputs depend on that.
        return { fault, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
    }

    juce::String repeated (const char* piece, int count)
    {
        return juce::String::repeatedString (piece, count);
    }

    // Numbers the names, as XML forbids the same attribute twice on an element: a count of 2 gives
    // a0 and a1.
    juce::String manyAttributes (int count)
    {
        std::string text ("<PARAMS ");

        for (int i = 0; i < count; ++i)
            text += "a" + std::to_string (i) + "=\"\" ";

        return juce::String (text + "/>");
    }
}

std::vector<HostileFile> hostileSavedTrees()
{
    // The document type entry stays small even when expanded: b is ten times the ten letters of a,
    // so its four uses make 400 characters. It tests whether entities are handled at all, not how
    // much memory they take.
    return {
        make ("processing instruction inside the root (reader looped)", "<PARAMS><?x?>text</PARAMS>"),
        make ("unfinished character reference at the end (read past the buffer)", "<PARAMS>&#x"),
        make ("30000 nested elements (stack overflow)", "<PARAMS>" + repeated ("<a>", 30000) + repeated ("</a>", 30000) + "</PARAMS>"),
        make ("30000 nested elements left open", "<PARAMS>" + repeated ("<a>", 30000)),
        make ("entity expansion through a document type", "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY a \"aaaaaaaaaa\">"
                                                         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                                         "<PARAMS palette=\"&b;&b;&b;&b;\"/>"),
        make ("100000 attributes on one element", manyAttributes (100000)),
    };
}

std::vector<HostileFile> hostileBridgeFiles()
{
    // The 19-digit ids are just above the largest 64-bit signed value, 9223372036854775807. The
    // last entry is well-formed JSON with 499999 + 1 ids, so its size is what makes it hostile.
    return {
        make ("60000 opening brackets (stack overflow)", repeated ("[", 60000)),
        make ("60000 nested objects", repeated ("{\"a\":", 60000)),
        make ("a channel id of 19 digits (integer overflow)", "{\"channelIds\":[9999999999999999999]}"),
        make ("a channel id of 19 digits after the sign", "{\"channelIds\":[-9999999999999999999]}"),
        make ("half a million channel ids (a quarter of a second for each of the editor's reads)",
              "{\"channelIds\":[" + repeated ("1,", 499999) + "1]}"),
    };
}

juce::MemoryBlock asBinaryState (const juce::MemoryBlock& xmlText)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    // Written as four little-endian bytes that count the text alone, without the closing zero. A
    // text of 10 bytes gives a block of 4 + 4 + 10 + 1 = 19.
    out.writeInt (static_cast<int> (xmlText.getSize()));
    out.write (xmlText.getData(), xmlText.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

} // namespace korvalin::test
