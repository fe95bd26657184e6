/*
 * Checks that a status line is fitted into its label without losing text. fitStatusLine is tested
 * alone first, with a text and a width. Then a real editor is opened at several sizes,
 * showStatusLine puts each kind of line into its status label, and the result is measured with the
 * label's own font against the area inside its border. The last step resizes the editor, which
 * must fit the full text afresh.
 */
#include "support/KorvalinSyncEditorTestAccess.h"
#include "ui/editor/StatusLine.h"
#include "ui/editor/StatusLineFit.h"
#include "ui/look/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace korvalin
{
namespace
{

// These lines come from the same functions that make the shown text, so a change of wording is
// measured here too. The count of 12 makes the streaming line longer by a digit.
const juce::String idleLine = makeStatusLine (StreamState::idle, {}, 1);
const juce::String streamingLine = makeStatusLine (StreamState::connected, {}, 1);
const juce::String busyStreamingLine = makeStatusLine (StreamState::connected, {}, 12);
const juce::String connectingLine = makeStatusLine (StreamState::connecting, "no session yet", 2);
const juce::String noAudioDeviceLine = makeNoAudioDeviceLine();

TEST (StatusLineFit, OneLineWhereItFitsElseTwoBeforeTheInstanceCount)
{
    EXPECT_EQ (fitStatusLine (idleLine, 300).text, idleLine);
    EXPECT_EQ (fitStatusLine (idleLine, 300).fontHeight, 10.0f);
    EXPECT_EQ (fitStatusLine (streamingLine, 400).text, streamingLine);

    // The break replaces the wide separator before the instance count; the narrow one inside the
    // first part stays. The font may shrink to make room, but not below 8.
    const auto narrow = fitStatusLine (streamingLine, 100);
    EXPECT_EQ (narrow.text, "STREAMING | bridge connected\n1 instance(s)");
    EXPECT_LE (narrow.fontHeight, 10.0f);
    EXPECT_GE (narrow.fontHeight, 8.0f);

    // A text without the separator that does not fit is left for the label to wrap.
    EXPECT_EQ (fitStatusLine ("a rather long status without any separator at all", 60).text,
               "a rather long status without any separator at all");
}

struct EditorSize
{
    juce::AudioProcessor::WrapperType wrapper;
    int width, height;
};

// Covers both wrapper types, as the standalone and the plug-in editor may leave the label
// different room.
TEST (StatusLineFit, StatusTextsFitTheirBoxAtEveryAllowedSize)
{
    const EditorSize sizes[] = { { juce::AudioProcessor::wrapperType_Standalone, 560, 440 },
                                 { juce::AudioProcessor::wrapperType_Standalone, 600, 500 },
                                 { juce::AudioProcessor::wrapperType_Standalone, 680, 560 },
                                 { juce::AudioProcessor::wrapperType_Standalone, 1200, 1000 },
                                 { juce::AudioProcessor::wrapperType_VST3, 560, 440 },
                                 { juce::AudioProcessor::wrapperType_VST3, 680, 560 } };

    for (const auto& size : sizes)
    {
        test::EditorUnderTest editor (size.wrapper);
        editor.editor->setSize (size.width, size.height);
        auto& label = editor.access.statusLabel();
        // Text may not run into the label's border, so the border is taken off before measuring.
        const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

        for (const auto& line : { idleLine, streamingLine, busyStreamingLine, connectingLine, noAudioDeviceLine })
        {
            // The label is reused for all five lines, so each fit must start from the new text and
            // not from the font left by the line before.
            showStatusLine (label, line);
            const auto what = juce::String (size.width) + " x " + juce::String (size.height) + ": " + line;
            const auto lines = juce::StringArray::fromLines (label.getText());
            const auto font = label.getFont();

            EXPECT_LE (lines.size(), 2) << what;
            // Joining the shown lines with the separator must give back the original, which proves
            // that the break took the separator's place and nothing else.
            EXPECT_EQ (lines.joinIntoString ("   |   "), line) << what << ": nothing of the text is lost";
            EXPECT_LE (font.getHeight() * static_cast<float> (lines.size()), static_cast<float> (area.getHeight())) << what;

            // Each line is measured by itself, because the longer of the two decides whether the
            // text fits.
            for (const auto& shown : lines)
                EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, shown), static_cast<float> (area.getWidth()))
                    << what << ": '" << shown << "' in " << area.getWidth() << " px";
        }

        // A new size fits the same text again.
        showStatusLine (label, streamingLine);
        // At this size the line fits unbroken. The label must therefore return to one line by
        // itself, without another call to showStatusLine.
        editor.editor->setSize (1200, 1000);
        EXPECT_EQ (label.getText(), streamingLine);
        // The full line can be read back from the label whether or not it is shown broken.
        EXPECT_EQ (getStatusLineText (label), streamingLine);
    }
}

} // namespace
} // namespace korvalin
